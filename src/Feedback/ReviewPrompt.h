#pragma once

#include "Platform/SettingsStore.h"
#include "Runtime/Scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ReviewView;
class Usage;

// Asks a user who has dictated enough, for long enough, to leave a review: at most twice, three
// days apart, and never again once they answered in its window. Main thread only.
class ReviewPrompt : public QObject {
    Q_OBJECT

public:
    // What decides whether a request is due.
    struct Situation {
        int words = 0;
        QDateTime clockStart;
        qint64 asks = 0;
        std::optional<QDateTime> lastAsk;
        bool done = false;
        QDateTime now;
    };
    static constexpr int wordsNeeded = 2000;
    static constexpr qint64 clockSeconds = 604800;
    static constexpr qint64 againSeconds = 259200;
    // How long "Leave a Review" waits for the review page to show before it says nothing did.
    static constexpr double openingSeconds = 10;

    // Starts the review clock when the store has none; a clock start that is not a date is
    // replaced, so that the request can still come due.
    ReviewPrompt(std::shared_ptr<Platform::SettingsStore> defaults, Usage& usage,
                 QObject* parent = nullptr);
    ~ReviewPrompt() override;

    // Over the standard suite and the shared word counter, made on first use.
    static ReviewPrompt& shared();
    // The product's review page.
    static QUrl reviewURL();
    // Whether the site has a review page: a placeholder page would open nothing.
    static bool hasReviewPage();
    // The timing rule alone.
    static bool due(const Situation& situation);

    bool isDue() const;
    // Counts one request shown and stamps its time.
    void noteShown();
    // Shows the review window, built on first use and kept.
    void open();
    QWidget* window() const { return reviewWindow.data(); }

    // The window's three answers; each ends the requests for good.
    void leaveReview();
    void chooseFeedback();
    void noThanks();

private:
    ReviewView* view() const;
    // Ends the requests for good and logs the answer.
    void record(const QString& event);
    void answer(const QString& event);
    // How the opener ended the attempt `which`, clicked at `clickedAt`.
    void opened(int which, double clickedAt, const QUrl& page,
                const std::optional<QString>& failure);
    void leftForAnotherWindow();
    void gaveUp(const QUrl& page);
    void stopOpening();
    void showOpenFailure(const QUrl& page, const QString& reason);

    std::shared_ptr<Platform::SettingsStore> defaults;
    Usage& usage;
    QPointer<QWidget> reviewWindow;
    // The latest "Leave a Review", and whether the window still waits for its page.
    int attempt = 0;
    bool waiting = false;
    // Watches for the browser taking the front while the review page opens.
    QMetaObject::Connection opening;
    Runtime::Scheduler::TimerId giveUp = 0;
};

class LinkProblemLine;
class QLabel;
class QPushButton;

// The review window's content: the heart tile, the request and its three answers; without a
// `review` action there is no "Leave a Review".
class ReviewView : public QWidget {
    Q_OBJECT

public:
    ReviewView(std::function<void()> review, std::function<void()> feedback,
               std::function<void()> dismiss, QWidget* parent = nullptr);

    static constexpr int width = 400;
    static constexpr int inset = 28;

    // While the review page opens, "Leave a Review" waits and a line under the answers says so.
    void setOpening(bool opening);
    // Says under the answers that nothing opened the review page.
    void showOpenFailure(const QUrl& page, const QString& reason);

private:
    void fitHeight();
    // The window follows the content's height.
    void refit();

    QPushButton* leave = nullptr;
    QLabel* openingLine = nullptr;
    LinkProblemLine* problem = nullptr;
};

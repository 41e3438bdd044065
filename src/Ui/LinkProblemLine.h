#pragma once

#include <QLabel>
#include <QUrl>
#include <functional>

// The one line a window shows when a link of its own could not be opened: what went wrong and
// the address, selectable so that it can be copied and opened some other way. Hidden until a
// link fails.
class LinkProblemLine : public QLabel {
    Q_OBJECT

public:
    explicit LinkProblemLine(QWidget* parent = nullptr);

    // How long an opening may take before the line says that nothing showed the page.
    static constexpr double openingLimit = 10;

    // Opens `url` with the user's default application for it; says so here when nothing could.
    void open(const QUrl& url);
    // As open(); `settled` runs once the opening is over: the address handed over or refused,
    // another application come to the front (a browser the opener waits on), or nothing shown
    // within the limit, which the line then says.
    void open(const QUrl& url, std::function<void()> settled);
    // Shows the line for `url`, which could not be opened for `reason`.
    void report(const QUrl& url, const QString& reason);
    static QString text(const QUrl& url, const QString& reason);

private:
    // Opens `url`; `answered` runs when the opener answers, before the line says what failed.
    void openThen(const QUrl& url, std::function<void()> answered);
};

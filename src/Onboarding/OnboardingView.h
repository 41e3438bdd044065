#pragma once

#include "Onboarding/OnboardingModel.h"
#include "Onboarding/OnboardingPage.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class KeyboardFocus;
class ProgressDots;
class QuietLink;
class Usage;

// The set-up window's content: the page colour, a progress dot for each page this user sees, the
// current step's page, which slides in when the step changes, and the footer's "Back" and "Skip
// for now". Each page takes the keys on its main control when it comes, Tab goes through the
// controls in reading order, and the focus shows while the keys are in use.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 560;
    static constexpr int height = 610;

    // The dot position of a step among the pages shown: its place there, 0 for a step not
    // among them (the retired steps).
    static int position(const std::vector<OnboardingModel::Step>& shown,
                        OnboardingModel::Step step);
    // "Step N of M", M counting the pages shown.
    static QString progressLabel(const std::vector<OnboardingModel::Step>& shown,
                                 OnboardingModel::Step step);
    // Whether the step's grant is on, for the footer's "Skip for now".
    static bool stepDone(const OnboardingModel& model);

    OnboardingView(OnboardingModel& model, Usage& usage, QWidget* parent = nullptr);

    // The design's size, and taller where the page needs more room.
    QSize sizeHint() const override;

    OnboardingPage* page() const { return current; }
    // The step whose page is on screen.
    OnboardingModel::Step shownStep() const { return shown; }

    // Hands the window to the window manager to follow the pointer; replaceable for tests.
    std::function<void(QWindow&)> moveWindow;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showStep(OnboardingModel::Step from, bool animated);
    OnboardingPage* makePage(OnboardingModel::Step step);
    void refresh();
    QRect pageArea() const;
    int footerLine() const;
    // The height the view needs to show the current page whole at `across` wide.
    int neededHeight(int across) const;
    void fitPage();
    void pasteIntoPractice();
    void focusMainControl();
    // Gives the page's main control the keys when the control that had them went away.
    void keepFocus();
    void revealControls();

    OnboardingModel& model;
    Usage& usage;
    ProgressDots* dots;
    QWidget* host;
    QPointer<OnboardingPage> current;
    OnboardingModel::Step shown;
    QuietLink* backLink;
    QuietLink* skipLink;
    QPointer<KeyboardFocus> keys;
    bool everShown = false;
    // Where the left button went down on the background, while it is held.
    std::optional<QPoint> pressedAt;
};

#pragma once

#include "Onboarding/OnboardingModel.h"

#include <QPointer>
#include <functional>
#include <memory>

class DictationController;
class OnboardingView;
class QWidget;
class Usage;

// Creates, shows and closes the set-up window and answers whether set-up still has work to do.
// One for the life of the process; the window is kept after it closes and shown again.
class OnboardingWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Set Up Tavrin";

    OnboardingWindowController(OnboardingModel::Engine& engine, Preferences& prefs,
                               ModelDownload& download, Usage& usage,
                               OnboardingModel::Options options = {});
    ~OnboardingWindowController() override;

    void show();
    // The microphone and Accessibility are both allowed, as last read.
    bool isComplete() const;
    // Shows `step` with the model's step observer; with `asked`, as a request that no grant
    // answered yet.
    void jump(OnboardingModel::Step step, bool asked);

    // Called after the window has closed.
    std::function<void()> onFinish;

    OnboardingModel& model() { return setUp; }
    // The window, once shown.
    QWidget* window() const;
    OnboardingView* view() const { return content; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose();
    void makeWindow();

    OnboardingModel setUp;
    Usage& usage;
    std::unique_ptr<QWidget> frame;
    OnboardingView* content = nullptr;
};

// The dictation controller as the set-up sees it.
std::unique_ptr<OnboardingModel::Engine> engineFor(DictationController& controller);

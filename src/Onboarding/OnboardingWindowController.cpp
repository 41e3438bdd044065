/*
 * Owns the set-up model and the window that shows it. Showing starts the model, builds the window
 * on first use and brings it up; a close, from the title bar or from the model's own finish,
 * passes through the event filter, which stops the model and calls onFinish. The closed window is
 * kept, so a later show reuses it together with its view. A small adapter lets the model drive the
 * dictation controller through the model's Engine interface.
 */
#include "Onboarding/OnboardingWindowController.h"

#include "Dictation/DictationController.h"
#include "Onboarding/OnboardingTheme.h"
#include "Onboarding/OnboardingView.h"
#include "Platform/Log.h"
#include "Platform/Screens.h"
#include "Ui/ScreenFit.h"
#include "Ui/TextStyles.h"
#include "Ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Keeps only a reference, so the controller must outlive the engine that engineFor hands to its
// caller.
class ControllerEngine : public OnboardingModel::Engine {
public:
    explicit ControllerEngine(DictationController& controller) : controller(controller) {}
    AppState& state() override { return controller.state; }
    Task<bool> warmUp() override { return controller.warmUp(); }
    void applyHotkey() override { controller.applyHotkey(); }
    void suspendHotkey() override { controller.suspendHotkey(); }
    void refreshIfTrustChanged() override { controller.refreshIfTrustChanged(); }

private:
    DictationController& controller;
};

// The light appearance whatever the desktop's theme: every colour of the light palette, none
// left to follow a dark one.
QPalette lightPalette(const QStyle& style) {
    // setColor without a colour group sets the role for active, inactive and disabled alike, so a
    // disabled control keeps the same ink unless it is drawn otherwise.
    QPalette palette = style.standardPalette();
    palette.setColor(QPalette::Window, OnboardingTheme::paper());
    palette.setColor(QPalette::WindowText, OnboardingTheme::ink());
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, OnboardingTheme::ink());
    palette.setColor(QPalette::PlaceholderText, OnboardingTheme::dim());
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, OnboardingTheme::ink());
    palette.setColor(QPalette::Highlight, OnboardingTheme::ink());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace

std::unique_ptr<OnboardingModel::Engine> engineFor(DictationController& controller) {
    return std::make_unique<ControllerEngine>(controller);
}

OnboardingWindowController::OnboardingWindowController(OnboardingModel::Engine& engine,
                                                       Preferences& prefs, ModelDownload& download,
                                                       Usage& usage,
                                                       OnboardingModel::Options options)
    : setUp(engine, prefs, download, options), usage(usage) {
    // The guarded pointer makes a late call harmless once the controller is gone, and the frame
    // check covers a finish before the first show. Closing the frame here, rather than hiding it,
    // sends the close event that windowWillClose depends on.
    QPointer<OnboardingWindowController> self(this);
    setUp.onDone = [self] {
        if (self && self->frame)
            self->frame->close();
    };
}

OnboardingWindowController::~OnboardingWindowController() {
    setUp.stop();
}

QWidget* OnboardingWindowController::window() const {
    return frame.get();
}

bool OnboardingWindowController::isComplete() const {
    return setUp.micGranted() && setUp.pasteGranted();
}

void OnboardingWindowController::show() {
    // Set-up run again once it was finished starts from the first page, not on the last.
    if (setUp.step() == OnboardingModel::Step::done)
        setUp.setStep(OnboardingModel::Step::welcome);
    // Each close stops the model, so every show starts it again, not just the first.
    setUp.start();
    Log::info(QString("setup: shown with the microphone ") +
              (setUp.micGranted() ? "allowed" : "not allowed") + " and Accessibility " +
              (setUp.pasteGranted() ? "trusted" : "not trusted"));
    if (!frame)
        makeWindow();
    if (auto platformWindow = Platform::windowFor(frame.get()))
        WindowPlacement::present(*platformWindow, true);
    else
        frame->show();
}

void OnboardingWindowController::makeWindow() {
    frame = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint |
                                                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    frame->setWindowTitle(title);
    // The unique_ptr owns the frame; if Qt deleted it on close as well, the pointer would dangle
    // and the next show would use a dead window.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    if (auto* fusion = QStyleFactory::create("Fusion")) {
        // setStyle does not take ownership, so the frame is made the style's parent and frees it.
        fusion->setParent(frame.get());
        frame->setStyle(fusion);
    }
    // Comes after setStyle, because the palette is built on the standard one of the style the
    // frame now has.
    frame->setPalette(lightPalette(*frame->style()));
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    content = new OnboardingView(setUp, usage);
    layout->addWidget(ScreenFit::scrolling(content));
    // Its words grow with the desktop's font, and the window with them, as far as the screen lets
    // it; what the screen cannot hold scrolls.
    frame->setFixedSize(TextStyles::grown(QSize(OnboardingView::width, OnboardingView::height)));
    ScreenFit::keep(frame.get());
    frame->installEventFilter(this);
}

bool OnboardingWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The close is only observed: the base filter returns false, so the event goes on to the frame
    // and the window closes as usual.
    if (watched == frame.get() && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void OnboardingWindowController::windowWillClose() {
    setUp.stop();
    if (onFinish)
        onFinish();
}

void OnboardingWindowController::jump(OnboardingModel::Step step, bool asked) {
    // The step goes first because the asked flag belongs to the current step. With `asked`, the
    // model is then stopped and its grants turned off: asked but not granted is the combination a
    // PermissionStep draws as waiting. The model is left stopped.
    setUp.setStep(step);
    setUp.setAskedForCurrentStep(asked);
    if (!asked)
        return;
    setUp.stop();
    setUp.setGrants(false);
}

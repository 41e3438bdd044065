/*
 * Shows the onboarding window by itself on a page and in a model state taken from the arguments.
 * run builds the dictation controller and its engine, opens the window, jumps to the first
 * matching step and sets the state of the shared ModelDownload. The window line and the snapshot
 * come after that, and the event loop starts last.
 */
#include "Modes/OnboardingPreview.h"

#include "App/Dispatch.h"
#include "App/ProgramServices.h"
#include "Dictation/DictationController.h"
#include "Dictation/ModelDownload.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Modes/PillPanelModes.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Platform/Application.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Scheduler.h"

#include <QApplication>
#include <QWidget>

namespace OnboardingPreview {

namespace {

constexpr double previewSeconds = 12;
constexpr double shownFraction = 0.37;

using Runtime::printLine;

// Writes straight into the shared ModelDownload, the same one the window was given, so a state can
// be shown with no download behind it. An unknown word leaves the state as it was.
void applyModelState(const QStringList& arguments) {
    const auto word = Dispatch::argAfter(arguments, "--modelstate");
    if (!word)
        return;
    auto& download = ModelDownload::shared();
    if (*word == "downloading")
        download.setState(ModelDownload::State::downloading(shownFraction));
    else if (*word == "preparing")
        download.setState(ModelDownload::State::preparing());
    else if (*word == "checking")
        download.setState(ModelDownload::State::checking());
    else if (*word == "failed")
        download.setState(ModelDownload::State::failed(
            "Couldn't download the speech model. Check your internet connection."));
}

// Takes the first exact match among the top-level windows. On null, run prints no window line and
// takes no snapshot, even if one was asked for.
QWidget* findWindow(const QString& title) {
    for (auto* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == title)
            return widget;
    return nullptr;
}

} // namespace

const QStringList& modelStates() {
    // These words must match the branches of applyModelState: one added only here would be listed
    // but change nothing.
    static const QStringList words{"downloading", "preparing", "checking", "failed"};
    return words;
}

OnboardingModel::Step pageShown(OnboardingModel::Step step) {
    // Without a Dock set-up never asks about it: the page that comes in its place stands.
    if (step == OnboardingModel::Step::dock && !Platform::application().hasDock())
        return OnboardingModel::Step::done;
    return step;
}

int run(const QStringList& arguments) {
    // Locals are destroyed in reverse order, so the controller and the engine outlive the window
    // that was handed the engine.
    DictationController controller(ProgramServices::dictation());
    const auto engine = engineFor(controller);
    OnboardingWindowController window(*engine, Preferences::shared(), ModelDownload::shared(),
                                      Usage::shared(), {.preview = true});
    window.show();
    // The search follows the order of allSteps, so with two step words the earlier step wins, not
    // the earlier argument.
    for (const auto step : OnboardingModel::allSteps)
        if (arguments.contains(OnboardingModel::name(step))) {
            window.jump(pageShown(step), arguments.contains("--asked"));
            break;
        }
    applyModelState(arguments);
    if (auto* found = findWindow(OnboardingWindowController::title)) {
        printLine("ONBOARDING window " + QString::number(found->winId()));
        if (const auto path = Dispatch::argAfter(arguments, "--snapshot"))
            PillPanelModes::snapshotWindow(found, *path);
    }
    Runtime::scheduler().after(previewSeconds, [] { QCoreApplication::exit(0); });
    return qApp->exec();
}

} // namespace OnboardingPreview

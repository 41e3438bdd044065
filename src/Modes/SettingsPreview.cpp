/*
 * Opens the settings window on one tab over a started dictation controller, gives it the size the
 * options ask for and keeps the event loop running for a fixed time. A fake update is offered
 * before the window is built. The size is then checked, and a refusal ends the run with code 1
 * before the loop starts. Otherwise the window's id is printed, and its snapshot is taken if
 * asked.
 */
#include "Modes/SettingsPreview.h"

#include "App/Dispatch.h"
#include "App/ProgramServices.h"
#include "Dictation/DictationController.h"
#include "Model/Updates.h"
#include "Modes/ModeOptions.h"
#include "Modes/PillPanelModes.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Scheduler.h"
#include "Settings/SettingsWindowController.h"
#include "Ui/ImageBounds.h"

#include <QApplication>
#include <QWidget>

namespace SettingsPreview {

namespace {

using Runtime::printLine;

QWidget* windowTitled(const QString& title) {
    for (auto* widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && widget->windowTitle() == title)
            return widget;
    return nullptr;
}

} // namespace

std::optional<double> tallHeight(const QStringList& arguments) {
    if (!arguments.contains("--tall"))
        return std::nullopt;
    return ModeOptions::number(arguments, "--tall").value_or(1500.0);
}

std::optional<QSizeF> windowSize(const QStringList& arguments) {
    return ModeOptions::size(arguments, "--windowsize");
}

std::optional<QSizeF> askedSize(const QStringList& arguments, QSize shown) {
    std::optional<QSizeF> asked;
    // The later option replaces the whole size, not just the height. For a window shown at 900 x
    // 600, "--tall 2000" gives 900 x 2000; adding "--windowsize 800x700" gives 800 x 700.
    if (const auto height = tallHeight(arguments))
        asked = QSizeF(shown.width(), *height);
    if (const auto size = windowSize(arguments))
        asked = size;
    return asked;
}

std::optional<QString> sizeRefusal(const QStringList& arguments, QSizeF content) {
    if (auto refused = ImageBounds::tooLarge("the window", ImageBounds::windowPixels(content)))
        return refused;
    // The snapshot is larger than the window by snapshotScale, so a window within the limit can
    // still be refused for its picture.
    if (!Dispatch::argAfter(arguments, "--snapshot"))
        return std::nullopt;
    return ImageBounds::tooLarge("the snapshot", content * PillPanelModes::snapshotScale);
}

void offerFakeUpdate(const QStringList& arguments, Updates& updates) {
    if (const auto version = Dispatch::argAfter(arguments, "--fakeupdate"))
        updates.setAvailable(*version);
}

int run(const QStringList& arguments) {
    const SettingsTab tab =
        settingsTabFromRaw(Dispatch::settingsTab(arguments)).value_or(SettingsTab::shortcut);
    DictationController controller(ProgramServices::dictation());
    controller.start();
    offerFakeUpdate(arguments, Updates::shared());
    SettingsWindowController settings(SettingsModel::over(controller), nullptr);
    settings.show(tab);
    if (auto* window = settings.window()) {
        const auto asked = askedSize(arguments, window->size());
        // The present size is checked when no other was asked for, because a snapshot of it is
        // drawn enlarged too.
        if (const auto refused = sizeRefusal(arguments, asked.value_or(window->size()))) {
            printLine("SETTINGSPREVIEW FAIL: " + *refused);
            return 1;
        }
        if (asked) {
            settings.stopKeepingFrame();
            settings.setContentSize(asked->toSize());
        }
    }
    if (auto* found = windowTitled("Tavrin")) {
        printLine("SETTINGS window " + QString::number(found->winId()));
        if (const auto path = Dispatch::argAfter(arguments, "--snapshot"))
            PillPanelModes::snapshotWindow(found, *path);
    }
    // exit(0) becomes the return value of exec() below.
    Runtime::scheduler().after(previewSeconds, [] { QCoreApplication::exit(0); });
    return qApp->exec();
}

} // namespace SettingsPreview

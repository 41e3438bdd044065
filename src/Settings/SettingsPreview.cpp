/*
 * Starts a dictation controller, shows the settings window on the tab named in the arguments, and
 * ends the program after a fixed time. Options are parsed by small functions that return nothing
 * when theirs is absent or unusable, and run applies what they give in order: fake update, window,
 * size, snapshot.
 */
#include "Settings/SettingsPreview.h"

#include "DictationController.h"
#include "Dispatch.h"
#include "HUDModes.h"
#include "Platform/Scheduler.h"
#include "Settings/SettingsWindowController.h"
#include "Updates.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace SettingsPreview {

namespace {

void printLine(const QString& line) {
    // Flushed at once, because output to a pipe is buffered and a program waiting for the line
    // would not see it yet.
    std::fputs((line + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QWidget* windowTitled(const QString& title) {
    for (auto* widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && widget->windowTitle() == title)
            return widget;
    return nullptr;
}

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<double> tallHeight(const QStringList& arguments) {
    if (!arguments.contains("--tall"))
        return std::nullopt;
    // "--tall 900" gives 900; a missing value or one that is no number falls through to the
    // default.
    if (const auto value = Dispatch::argAfter(arguments, "--tall"))
        if (const auto height = number(*value))
            return height;
    return 1500.0;
}

std::optional<QSize> windowSize(const QStringList& arguments) {
    const auto value = Dispatch::argAfter(arguments, "--windowsize");
    if (!value)
        return std::nullopt;
    std::vector<double> numbers;
    // Pieces that are no number are skipped, not counted: "800x600" gives two, "800x" only one and
    // so no size. Fractions are cut off in the QSize.
    for (const auto& piece : value->split('x'))
        if (const auto parsed = number(piece))
            numbers.push_back(*parsed);
    if (numbers.size() != 2)
        return std::nullopt;
    return QSize(int(numbers[0]), int(numbers[1]));
}

void offerFakeUpdate(const QStringList& arguments, Updates& updates) {
    if (const auto version = Dispatch::argAfter(arguments, "--fakeupdate"))
        updates.setAvailable(*version);
}

int run(const QStringList& arguments) {
    const SettingsTab tab =
        settingsTabFromRaw(Dispatch::settingsTab(arguments)).value_or(SettingsTab::shortcut);
    // Declared before the window controller, whose model refers to it, so it is destroyed after
    // it.
    DictationController controller;
    controller.start();
    // Done before the window exists, so the update is already waiting when the panes are built.
    offerFakeUpdate(arguments, Updates::shared());
    SettingsWindowController settings(SettingsModel::over(controller), nullptr);
    settings.show(tab);
    if (auto* window = settings.window()) {
        if (const auto height = tallHeight(arguments)) {
            settings.stopKeepingFrame();
            settings.setContentSize(QSize(window->width(), int(*height)));
        }
        // Comes after "--tall", so its size wins when both are given.
        if (const auto size = windowSize(arguments)) {
            settings.stopKeepingFrame();
            settings.setContentSize(*size);
        }
    }
    if (auto* found = windowTitled("Tavrin")) {
        printLine("SETTINGS window " + QString::number(found->winId()));
        if (const auto path = Dispatch::argAfter(arguments, "--snapshot"))
            HUDModes::snapshotWindow(found, *path);
    }
    // Booked before exec, which blocks while the window is shown; the exit ends that loop and run
    // returns 0.
    Platform::scheduler().after(previewSeconds, [] { QCoreApplication::exit(0); });
    return qApp->exec();
}

} // namespace SettingsPreview

/*
 * Runs the command-line modes for the review prompt's timing rule, the icon export and the
 * feedback windows. The timing test builds a situation from each table row and compares the rule's
 * answer with the expected one, while the export reports success or a caught error. The previews
 * share runPreview(), which opens a window, finds it again by its title, optionally snapshots it,
 * and runs the event loop until a timer ends the program.
 */
#include "Modes/FeedbackModes.h"

#include "App/Dispatch.h"
#include "Feedback/BugReport.h"
#include "Modes/PillPanelModes.h"
#include "Orb/IconExporter.h"
#include "Platform/Application.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Scheduler.h"

#include <QApplication>
#include <QDateTime>
#include <QWidget>

namespace FeedbackModes {

namespace {

constexpr double previewSeconds = 8;
constexpr int daySeconds = 86400;
// Every case has dictated enough, been asked at most once and not answered: dates decide.
constexpr int enoughWords = 2000;

using Runtime::printLine;

// Takes fractions of a day too. The product is in milliseconds, 691,200,000 for 8 days, hence the
// 64-bit type.
QDateTime daysBefore(const QDateTime& now, double days) {
    return now.addMSecs(-qint64(days * daySeconds * 1000));
}

QWidget* windowTitled(const QString& title) {
    for (auto* widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && widget->windowTitle() == title)
            return widget;
    return nullptr;
}

// Shows what `open` opened for the mode's time, snapshotting it on request.
int runPreview(const QStringList& arguments, const QString& title,
               const std::function<void()>& open) {
    Platform::application().setActivationPolicy(Platform::Application::ActivationPolicy::accessory);
    open();
    // Without a window of exactly this title the snapshot is skipped silently, and the preview
    // still runs its full time.
    if (auto* window = windowTitled(title)) {
        if (const auto path = Dispatch::argAfter(arguments, "--snapshot"))
            PillPanelModes::snapshotWindow(window, *path);
    }
    // Has to be scheduled before exec(), which does not return until the timer calls exit.
    Runtime::scheduler().after(previewSeconds, [] { QCoreApplication::exit(0); });
    return qApp->exec();
}

} // namespace

const std::vector<ReviewCase>& reviewCases() {
    static const std::vector<ReviewCase> cases{
        {"due after a week and 2,000 words", 8, std::nullopt, true},
        {"not before 7 days", 6, std::nullopt, false},
        {"waits 3 days before asking again", 8, 2, false},
        {"asks a second time", 8, 4, true},
    };
    return cases;
}

// The rule and the printer are passed in, so another rule can be run over the same table. Returns
// 0 when all rows match and 1 otherwise.
int reviewTest(const std::function<bool(const ReviewPrompt::Situation&)>& rule,
               const std::function<void(const QString&)>& print) {
    int failures = 0;
    // Read once, so every row's dates are counted back from the same instant that the rule
    // receives as now.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto check = [&](bool passed, const QString& label) {
        if (passed)
            return;
        ++failures;
        print("FAIL " + label);
    };
    for (const auto& row : reviewCases()) {
        std::optional<QDateTime> lastAsk;
        if (row.lastAskDaysAgo)
            lastAsk = daysBefore(now, *row.lastAskDaysAgo);
        // The number of asks follows from the date, so the two cannot disagree. In the row "waits
        // 3 days before asking again" the clock started 8 days ago and the one ask was 2 days ago,
        // so the answer must be false; at 4 days it must be true.
        const ReviewPrompt::Situation situation{
            enoughWords, daysBefore(now, row.clockStartDaysAgo), lastAsk ? 1 : 0, lastAsk, false,
            now};
        check(rule(situation) == row.expected, row.label);
    }
    print(failures == 0 ? QStringLiteral("REVIEWTEST OK")
                        : "REVIEWTEST FAILED: " + QString::number(failures));
    return failures == 0 ? 0 : 1;
}

int reviewTest() {
    return reviewTest(ReviewPrompt::due, printLine);
}

// Only IconExporter::Error becomes a printed failure and status 1; an exception of another type
// passes on to the caller.
int exportIcon(const QString& folder) {
    try {
        IconExporter::exportTo(folder);
    } catch (const IconExporter::Error& error) {
        printLine("ICON FAIL: " + error.description());
        return 1;
    }
    printLine("ICON OK: " + folder);
    return 0;
}

int bugReportPreview(const QStringList& arguments) {
    return runPreview(arguments, BugReportView::title(false),
                      [] { BugReportWindowController::shared().show(false); });
}

// With "--feedback" this shows the bug report window in its other form, and the title must be
// asked for with the same flag as show().
int reviewPreview(const QStringList& arguments) {
    if (arguments.contains("--feedback"))
        return runPreview(arguments, BugReportView::title(true),
                          [] { BugReportWindowController::shared().show(true); });
    // The text must equal the prompt's window title, since the snapshot finds the window by it.
    return runPreview(arguments, "Enjoying Tavrin?", [] { ReviewPrompt::shared().open(); });
}

} // namespace FeedbackModes

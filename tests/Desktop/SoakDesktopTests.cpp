/*
 * Drives the built application through a run of dictations into a mousepad window and measures how
 * it holds up. One spoken clip is made with flite and used for each round, so the same words
 * arrive repeatedly and can be counted in the editor. A round puts a new copy on the clipboard,
 * dictates, waits for the words, then waits for the copy to be back. Memory and open files are
 * sampled before the first round, halfway and after the last, and the final checks follow the
 * printed figures.
 */
#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "XTestClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace Platform;
using namespace DesktopSupport;

const QString sentence = "Please call me when you get home.";
// An inner part of the sentence, matched without regard to case, so the capital at its start and
// the full stop at its end do not decide whether a dictation arrived.
const QString heard = "call me when you get";

// What the running application holds at one moment.
struct Holding {
    double residentMegabytes = 0;
    int openFiles = 0;
};

// Reads the figures from /proc. VmRSS is in kB, so 204800 becomes 200 MB; a status file that
// cannot be opened or has no such line leaves 0.
Holding holdingOf(pid_t pid) {
    Holding holding;
    QFile status("/proc/" + QString::number(pid) + "/status");
    if (status.open(QIODevice::ReadOnly)) {
        const auto match =
            QRegularExpression("VmRSS:\\s+(\\d+) kB").match(QString::fromLatin1(status.readAll()));
        holding.residentMegabytes = match.captured(1).toDouble() / 1024;
    }
    holding.openFiles =
        int(QDir("/proc/" + QString::number(pid) + "/fd").entryList(QDir::System).size());
    return holding;
}

// Sorts its own copy, so the caller's order in time survives for the split into halves. An even
// count gives the upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int dictationsAsked() {
    const int asked = qEnvironmentVariableIntValue("TAVRIN_SOAK_DICTATIONS");
    return asked > 0 ? asked : 20;
}

void report(const char* what, const Holding& start, const Holding& middle, const Holding& end) {
    printf("SOAK %s: resident %.0f / %.0f / %.0f MB, open files %d / %d / %d (start / middle / "
           "end)\n",
           what, start.residentMegabytes, middle.residentMegabytes, end.residentMegabytes,
           start.openFiles, middle.openFiles, end.openFiles);
}

// Long use as a user gives it: one dictation after another into a real editor with the default
// settings, learning from the screen on, the user's own copy on the clipboard before each. A
// crash, a lost dictation, a lost copy or a steady climb in memory or open files shows here.
TEST(SoakOnDesktop, DictationsIntoAnEditorKeepTheirTextTheClipboardAndTheirFootprint) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    Runtime::setBackend(Runtime::Backend::linux);
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    QTemporaryDir work;
    const QString clip = work.filePath("sentence.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-t", sentence, "-o", clip}), 0);

    RunningApp tavrin;
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    QProcess editor;
    const pid_t editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0) << "mousepad never came to the front";
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());

    const int dictations = dictationsAsked();
    int delivered = 0;
    int clipboardKept = 0;
    std::vector<double> waits;
    Holding start = holdingOf(tavrin.pid());
    Holding middle;
    for (int round = 0; round < dictations; ++round) {
        // With 20 rounds this samples after ten finished dictations. A run that breaks off earlier
        // leaves the middle at zero.
        if (round == dictations / 2)
            middle = holdingOf(tavrin.pid());
        const QString usersCopy = QString("the user's copy #%1").arg(round);
        clipboard().clearContents();
        clipboard().setString(usersCopy, ClipboardType::string);
        if (!dictate(tavrin, keyboard, clip)) {
            ADD_FAILURE() << "dictation " << round << " never started" << tavrin.story();
            break;
        }
        QElapsedTimer released;
        released.start();
        // The editor's text piles up, so after three deliveries the fourth needs a fourth
        // occurrence. A round adds one at most; a dictation that misses its 40 seconds leaves the
        // total short even if its words come later.
        const bool arrived = waitUntil(
            [&] {
                return windowFieldText(editorPid).count(heard, Qt::CaseInsensitive) > delivered;
            },
            40000);
        if (arrived) {
            ++delivered;
            waits.push_back(released.elapsed() / 1000.0);
        }
        if (waitUntil([&] { return clipboardText() == usersCopy; }, 10000))
            ++clipboardKept;
        ASSERT_EQ(tavrin.process().state(), QProcess::Running)
            << "the app ended at dictation " << round << tavrin.story();
    }
    const Holding end = holdingOf(tavrin.pid());

    printf("SOAK dictations: %d delivered, %d with the clipboard kept, of %d\n", delivered,
           clipboardKept, dictations);
    report("footprint", start, middle, end);
    // Five waits split into two and three; a slower second half shows up here.
    const auto half = waits.begin() + std::ptrdiff_t(waits.size() / 2);
    printf("SOAK release to text: median %.2f s (first half %.2f s, second half %.2f s)\n",
           median(waits), median({waits.begin(), half}), median({half, waits.end()}));
    fflush(stdout);

    EXPECT_EQ(delivered, dictations) << tavrin.story();
    EXPECT_EQ(clipboardKept, dictations);
    // The first dictations load the recogniser and fill caches; from the middle on, nothing
    // should grow.
    EXPECT_LE(end.residentMegabytes, middle.residentMegabytes * 1.1);
    // Whole-number arithmetic: 50 files at the middle allow 56 at the end, and 5 allow 6, where
    // ten per cent alone would allow no growth.
    EXPECT_LE(end.openFiles, middle.openFiles * 11 / 10 + 1);
    editor.kill();
    editor.waitForFinished(3000);
    Runtime::setScheduler(nullptr);
    Runtime::setBackend(Runtime::Backend::sim);
}

} // namespace

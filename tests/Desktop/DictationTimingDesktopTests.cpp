#include "DesktopSupport.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "XTestClient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

// One sentence said once (about 2 s) and four times (about 8 s).
const QString sentence = "Please call me when you get home. ";
const QString heard = "call me when you get";

// How long the text of a dictation takes to land in a real editor after the talk key's release,
// as a user waits for it, with the default settings (learning from the screen on, the default
// vocabulary): a short and a long dictation, each after one with other words on the screen.
// The times are reported; the benchmarks hold the targets.
TEST(DictationTimingOnDesktop, ReleaseToTextInAnEditorIsReported) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    Runtime::setBackend(Runtime::Backend::linux);
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    QTemporaryDir work;
    const QString shortClip = work.filePath("short.wav");
    const QString longClip = work.filePath("long.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t", sentence, "-o", shortClip}), 0);
    ASSERT_EQ(
        QProcess::execute("flite", {"-voice", "kal16", "-t", sentence.repeated(4), "-o", longClip}),
        0);

    RunningApp tavrin;
    ASSERT_TRUE(tavrin.start());
    // Without network the offline model is the one installed.
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    QProcess editor;
    const pid_t editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0) << "mousepad never came to the front";
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());

    int delivered = 0;
    const auto timedDictation = [&](const QString& clip) -> double {
        if (!dictate(tavrin, keyboard, clip))
            return -1;
        QElapsedTimer released;
        released.start();
        const bool arrived = waitUntil(
            [&] {
                return windowFieldText(editorPid).count(heard, Qt::CaseInsensitive) > delivered;
            },
            40000);
        if (!arrived)
            return -1;
        const double waited = released.elapsed() / 1000.0;
        // The app is idle once the text has landed: the next press starts the next dictation.
        delivered = int(windowFieldText(editorPid).count(heard, Qt::CaseInsensitive));
        return waited;
    };
    // The first dictation loads the recogniser and the booster; each timed one follows a
    // dictation that left other words on the screen.
    ASSERT_GT(timedDictation(shortClip), 0) << tavrin.story();
    const double shortWait = timedDictation(shortClip);
    const double longWait = timedDictation(longClip);
    printf("TIMING release to text (the 0.6 s tail included): about 2 s of speech %.2f s (target "
           "1.0 s), about 8 s %.2f s (target 1.6 s)\n",
           shortWait, longWait);
    for (const QString& line : tavrin.log().split('\n'))
        if (line.contains("dictation detail:") || line.contains("speech: ") ||
            line.contains("key down") || line.contains("dictation: "))
            printf("TIMING %s\n", qPrintable(line));
    fflush(stdout);
    EXPECT_GT(shortWait, 0) << tavrin.story();
    EXPECT_GT(longWait, 0) << tavrin.story();
}

} // namespace

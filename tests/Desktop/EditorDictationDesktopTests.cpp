#include "DesktopSupport.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "XTestClient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

// One sentence said once (about 2 s) and four times (about 8 s).
const QString sentence = "Please call me when you get home. ";
const QString heard = "call me when you get";

// A short and a long dictation land in a real editor with the default settings (learning from
// the screen on, the default vocabulary), each after one that left other words on the screen.
// How soon they land is bench/DictationOnDesktopBench.cpp's to measure.
TEST(EditorDictationOnDesktop, AShortAndALongDictationLandAfterOtherWords) {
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

    const auto times = [&] {
        return int(windowFieldText(editorPid).count(heard, Qt::CaseInsensitive));
    };
    // The first dictation loads the recogniser and the booster; the next two follow one whose
    // words are on the screen. Each lands as the sentence once more in the field at least.
    for (const QString& clip : {shortClip, shortClip, longClip}) {
        const int before = times();
        ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
        EXPECT_TRUE(waitUntil([&] { return times() > before; }, 40000))
            << windowFieldText(editorPid).toStdString() << "\n"
            << tavrin.story();
    }
}

} // namespace

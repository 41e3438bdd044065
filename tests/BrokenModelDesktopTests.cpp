/*
 * Runs the real application on the test desktop with speech models damaged on purpose, and checks
 * that dictation still works. The fixture has flite speak a sentence into a sound file, starts
 * Mousepad once, and plays that sound to the app as a dictation. Models live under the app's own
 * home folder, so a test spoils them there before it calls start(). What came of it is then read
 * from outside: the editor's and the settings window's accessible tree, the app's log, and its
 * process state.
 */
#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "Platform/Backend.h"
#include "Platform/RealScheduler.h"
#include "RunningApp.h"
#include "XTestClient.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

// What pocketsphinx hears of the sentence flite speaks.
const QString sentence = "Please call me when you get home.";
const QString heard = "call me when you get";

QString modelsFolder(const RunningApp& app) {
    return app.home() + "/.local/share/tavrin/models";
}

// Changes bytes in the middle of a file and keeps its size, as a disk fault would.
void changeInPlace(const QString& path) {
    QFile file(path);
    // A fatal assertion in a helper returns from the helper only; the calling test is marked as
    // failed but goes on with its next line.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    // In a file of 1000 bytes this is offset 500, so bytes 500 to 563 are the ones that change.
    const qint64 middle = file.size() / 2;
    file.seek(middle);
    QByteArray bytes = file.read(64);
    // Inverting makes each byte differ from what it was, whatever it held; writing a fixed value
    // could leave some bytes as they were.
    for (auto& byte : bytes)
        byte = char(~byte);
    // The read moved the position past the block, so it has to go back for the write to replace
    // the same bytes. As many bytes are written as were read, which keeps the size.
    file.seek(middle);
    file.write(bytes);
}

void makeTransducer(const QString& folder) {
    // QProcess::execute waits for the script to end. A script that cannot start gives a negative
    // result, so that fails here as well.
    ASSERT_EQ(QProcess::execute("/usr/bin/python3",
                                {TAVRIN_SOURCE_DIR "/scripts/make-transducer-model", folder}),
              0);
}

class BrokenModelOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        if (qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs TAVRIN_EXE";
        Platform::setBackend(Platform::Backend::linux);
        Platform::setScheduler(std::make_unique<Platform::RealScheduler>());
        switchOnAssistiveTechnologies();
        clip = work.filePath("sentence.wav");
        // Each test gets its own recording. Without flite the setup fails here, and the test body
        // does not run.
        ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t", sentence, "-o", clip}), 0);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when the editor was never started, so its
        // state is looked at first.
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished(3000);
        }
        Platform::setScheduler(nullptr);
        Platform::setBackend(Platform::Backend::sim);
    }

    // Dictates the sentence into Mousepad and answers whether pocketsphinx's words landed there.
    bool dictatesThroughPocketsphinx(RunningApp& tavrin) {
        // Zero means that no editor is open yet. A second dictation in the same test goes into the
        // same window; a test that wants an empty editor sets this back to zero.
        if (editorPid == 0)
            editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
        if (editorPid == 0 || !dictate(tavrin, keyboard, clip))
            return false;
        // The words arrive some time after the dictation, so the editor is polled for up to 40
        // seconds.
        return waitUntil([&] { return AccessibleTree::showsText(editorPid, heard); }, 40000);
    }

    // Declared first and so destroyed last: the editor's process object is gone before the folder
    // holding its home is removed.
    QTemporaryDir work;
    QString clip;
    XTestClient keyboard;
    QProcess editor;
    pid_t editorPid = 0;
};

// A transducer put in by hand whose tokens.txt has a line too many: the dictation lands through
// pocketsphinx, the log names the reason, the General pane's model status shows it, and the app
// keeps running and dictating.
TEST_F(BrokenModelOnDesktop, AHandPlacedTransducerThatWillNotLoadLeavesDictationToPocketsphinx) {
    RunningApp tavrin;
    const QString transducer = modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8";
    makeTransducer(transducer);
    QFile tokens(transducer + "/tokens.txt");
    ASSERT_TRUE(tokens.open(QIODevice::ReadWrite));
    // Puts a new token at number 3 and moves <blk> from 3 to 4, so the list is one entry longer
    // than the one the script wrote while its numbering stays unbroken.
    const QByteArray listed = tokens.readAll().replace("<blk> 3\n", "\u2581again 3\n<blk> 4\n");
    // Shrinking the file also moves QFile's position back to 0, so the new list starts at the
    // beginning of the file.
    tokens.resize(0);
    tokens.write(listed);
    tokens.close();
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();

    ASSERT_TRUE(dictatesThroughPocketsphinx(tavrin)) << tavrin.story();
    const QString reason = "tokens.txt does not match the encoder's vocabulary";
    EXPECT_EQ(tavrin.logCount("speech: the transducer could not be loaded (" + reason +
                              "); dictating with pocketsphinx"),
              1)
        << tavrin.story();
    // The refused model is expected to be kept, moved to a hidden folder beside the others.
    EXPECT_TRUE(
        QFile::exists(modelsFolder(tavrin) + "/.parakeet-tdt-0.6b-v2-int8.damaged/tokens.txt"));

    EXPECT_EQ(tavrin.runAgain().status, 0); // the running app's settings open
    std::optional<AccessibleTree::Shown> general;
    // The condition also stores what it finds, so once the wait succeeds `general` holds the list
    // item whose frame is used for the click.
    ASSERT_TRUE(waitUntil([&] {
        return (general = AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), "General",
                                                "list item"))
            .has_value();
    })) << "the settings window has no General tab"
        << tavrin.story();
    keyboard.click(general->frame.center().x(), general->frame.center().y());
    // A user scrolls the pane down to the speech model's section.
    const QString why = "Dictation works offline. The larger speech model isn't here yet: it "
                        "couldn't be loaded (" +
                        reason + ").";
    // The pointer has to be over the pane and not over the list, since the wheel acts on what lies
    // under it.
    const QPoint overPane(general->frame.right() + 250, general->frame.center().y());
    bool shown = false;
    // Looks before each scroll and stops once the text shows; 30 steps of 300 ms give it at least
    // 9 seconds.
    for (int step = 0; step < 30 && !shown; ++step) {
        pause(300);
        shown =
            AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), why, "label").has_value();
        keyboard.scroll(overPane.x(), overPane.y(), 2);
    }
    EXPECT_TRUE(shown) << "the General pane does not show why" << tavrin.story();
    EXPECT_TRUE(AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), "Try Again"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("broken-transducer.png"));

    // Back in the editor, a second dictation goes straight to pocketsphinx.
    constexpr unsigned leftAlt = 64, f4 = 70;
    // Alt stays down around the tap, so the desktop sees Alt+F4 and closes the settings window in
    // front.
    keyboard.key(leftAlt, true);
    keyboard.tap(f4);
    keyboard.key(leftAlt, false);
    ASSERT_TRUE(dictatesThroughPocketsphinx(tavrin)) << tavrin.story();
    // Still one: the second dictation did not try to load the transducer again. Leaving out the
    // reason makes this count a failure of another kind too.
    EXPECT_EQ(tavrin.logCount("speech: the transducer could not be loaded"), 1);
    EXPECT_EQ(tavrin.process().state(), QProcess::Running) << "the app ended" << tavrin.story();
}

// Damage the app meets at its next start: each damaged model is found before it is loaded, the
// log says why, and the dictation lands through whichever recogniser is intact.
TEST_F(BrokenModelOnDesktop, EachDamagedModelIsFoundBeforeItLoadsAndTheIntactOneDictates) {
    struct Case {
        const char* what;
        bool transducer; // a transducer is put in by hand
        std::function<void(const QString& models)> damage;
        QString logged;
    };
    // The inner lambda keeps only the pointer, which is fine for the string literals passed here
    // because they last as long as the program.
    const auto inPlace = [](const char* path) {
        return [path](const QString& models) {
            changeInPlace(models + "/" + path);
        };
    };
    const Case cases[]{
        {"the recogniser's means changed in place", false, inPlace("en-us-v2/en-us/means"),
         "was damaged (en-us/means is not the file that was installed); fetching it again"},
        {"the booster's transition matrices changed in place", false,
         inPlace("kws-110m/en-us/transition_matrices"),
         "vocabulary boost: its model was damaged (en-us/transition_matrices is not the file "
         "that was installed); fetching it again"},
        {"the transducer's decoder and joiner swapped", true,
         [](const QString& models) {
             // QFile::rename refuses to replace an existing file, so the swap goes through a third
             // name.
             const QString folder = models + "/parakeet-tdt-0.6b-v2-int8";
             QFile::rename(folder + "/decoder.int8.onnx", folder + "/swap");
             QFile::rename(folder + "/joiner.int8.onnx", folder + "/decoder.int8.onnx");
             QFile::rename(folder + "/swap", folder + "/joiner.int8.onnx");
         },
         "speech: the transducer could not be loaded (decoder.int8.onnx is not a transducer's "
         "decoder"},
        {"the transducer's encoder cut short", true,
         [](const QString& models) {
             // Only the last 100 bytes go; the beginning of the file stays as it was.
             QFile encoder(models + "/parakeet-tdt-0.6b-v2-int8/encoder.int8.onnx");
             encoder.resize(encoder.size() - 100);
         },
         "speech: the transducer could not be loaded (encoder.int8.onnx is not a complete model "
         "file)"},
    };
    for (const auto& c : cases) {
        // A new app for each case, so no damage or log line carries over to the next.
        RunningApp tavrin;
        // Both pocketsphinx models installed, as the boost test leaves them.
        const auto installed = tavrin.runAgain({"--boosttest", clip}, 60000);
        ASSERT_EQ(installed.status, 0) << c.what << installed.output.toStdString();
        if (c.transducer)
            makeTransducer(modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8");
        // The damage comes after the models are installed, since it needs their files, and before
        // start(), so the app meets it when it starts.
        c.damage(modelsFolder(tavrin));
        ASSERT_TRUE(tavrin.start()) << c.what;
        ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 30000)) << c.what;
        pause(1000);
        EXPECT_TRUE(dictatesThroughPocketsphinx(tavrin)) << c.what << tavrin.story();
        EXPECT_TRUE(waitUntil([&] { return tavrin.logHas(c.logged); }, 20000))
            << c.what << tavrin.story();
        EXPECT_EQ(tavrin.process().state(), QProcess::Running) << c.what << tavrin.story();
        // The next case needs an empty editor; the words left by this one would otherwise pass for
        // its dictation.
        editor.kill();
        editor.waitForFinished(3000);
        editorPid = 0;
    }
}

} // namespace

#include "ClipboardManager.h"
#include "DesktopSupport.h"
#include "Platform/Clipboard.h"
#include "Runtime/Backend.h"
#include "Runtime/Paths.h"
#include "Runtime/RealScheduler.h"
#include "Runtime/Scheduler.h"
#include "XTestClient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace Platform;
using namespace DesktopSupport;

const QString usersCopy = "the user's own copy";
// Sentences the offline recogniser hears word for word in the test voice.
const char corpusJson[] = R"({"cases": [
    {"say": "the meeting starts at noon", "app": "email"},
    {"say": "thank you for the lovely dinner", "app": "documents"},
    {"say": "give me three ideas for dinner", "app": "aiChat"},
    {"say": "the meeting starts at noon", "app": "messaging"}]})";
// A Shift tap counts as use of the keyboard but types no character, so it leaves the document's
// text alone.
constexpr unsigned shiftKeycode = 50;

// A variable that is set but empty counts as missing, and SetUp then skips the test.
bool onDesktopWithTheTool() {
    return onTestDesktop() && !qEnvironmentVariableIsEmpty("TAVRIN_EXE") &&
           !qEnvironmentVariableIsEmpty("TAVRIN_CHAT_WINDOW");
}

// The accessibility bus's whole-tree switch, as the desktop's session sees it.
QString treeSwitch() {
    // The reply ends in something like "variant boolean true"; the part after "boolean " is kept
    // and trimmed, which gives "true". With no reply the result is an empty string.
    QProcess get;
    get.start("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status",
                            "string:IsEnabled"});
    get.waitForFinished(5000);
    return QString::fromUtf8(get.readAllStandardOutput()).section("boolean ", 1).trimmed();
}

// Whether a window of the class is shown on this display.
bool windowShown(const QString& windowClass) {
    // xdotool exits with 0 when its search finds a window; any other result counts as not shown.
    return QProcess::execute("xdotool", {"search", "--onlyvisible", "--class", windowClass}) == 0;
}

// The tool as a user runs it from a terminal in a folder of their own, with the user's text on
// the clipboard and a clipboard manager to take it over when the tool leaves; judged by its
// output, its report, the clipboard and what is left on the desktop.
class EndToEndToolOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onDesktopWithTheTool())
            GTEST_SKIP() << "needs the test desktop, TAVRIN_EXE and TAVRIN_CHAT_WINDOW";
        Runtime::setBackend(Runtime::Backend::linux);
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        setClipboard(nullptr);
        QFile corpus(work.filePath("corpus.json"));
        ASSERT_TRUE(corpus.open(QIODevice::WriteOnly));
        corpus.write(corpusJson);
        // Closing writes out the buffered bytes, so the tool, a separate process, reads a complete
        // corpus.
        corpus.close();
        installChatWindows();
        auto& board = clipboard();
        board.clearContents();
        board.setString(usersCopy, ClipboardType::string);
        // Read before the tool runs, so that a test can tell whether the run left the switch as it
        // found it.
        switchBefore = treeSwitch();
    }
    // Runs after a skipped SetUp too, when the tool was never started; the state check covers that
    // case.
    void TearDown() override {
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished(5000);
        }
        // The windows belong to other processes and can outlive a killed tool, so they are found
        // by class. The tool goes first, so that it cannot act on the desktop meanwhile.
        QProcess::execute("xdotool", {"search", "--class", "mousepad", "windowkill"});
        QProcess::execute("xdotool", {"search", "--class", "com.openai.chat", "windowkill"});
        setClipboard(nullptr);
        Runtime::setScheduler(nullptr);
        Runtime::setBackend(Runtime::Backend::sim);
    }

    // The chat window plays both chat applications, known by their ids.
    void installChatWindows() {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        // QFile creates no missing parent folders, so the folder has to exist before the entries
        // are opened.
        QDir().mkpath(folder);
        for (const QString id : {"com.openai.chat", "com.anthropic.claudefordesktop"}) {
            QFile entry(folder + "/" + id + ".desktop");
            // A failure here leaves just this helper and SetUp goes on, but the fatal failure
            // keeps the test body from running.
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write(("[Desktop Entry]\nType=Application\nName=Chat\nExec=" +
                         qEnvironmentVariable("TAVRIN_CHAT_WINDOW") + " --app-id " + id +
                         " --log " + sentLog() + "\n")
                            .toUtf8());
        }
    }
    // The tests look at whether this file exists, not at what it holds.
    QString sentLog() const { return work.filePath("sent.txt"); }
    QString reportPath() const { return work.filePath("build.noindex/e2e-report.md"); }

    // The tool's temporary folder is one of the test's own, to see what the tool leaves in it.
    QString scratch() const { return work.filePath("tmp"); }

    void start(const QStringList& apps, int count) {
        // The report is expected under this folder, at the place reportPath() names.
        tool.setWorkingDirectory(work.path());
        QDir().mkpath(scratch());
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", scratch());
        tool.setProcessEnvironment(environment);
        // Both output streams arrive as one, so errors are found in the same string as results.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        // With {"textedit", "chatgpt"} and 2, the arguments end in `--apps textedit,chatgpt
        // --count 2`.
        tool.start(qEnvironmentVariable("TAVRIN_EXE"),
                   {"--e2e", work.filePath("corpus.json"), "--apps", apps.join(','), "--count",
                    QString::number(count)});
        ASSERT_TRUE(tool.waitForStarted(5000));
    }
    // The event loop runs meanwhile: this process serves the clipboard the tool reads.
    bool outputHas(const QString& text, int milliseconds = 60000) {
        return waitUntil(
            [&] {
                // readAll() empties the process's buffer, so the text is appended. Searching the
                // whole string also finds a line that came in two reads, such as "ok   Mouse" and
                // then "pad #1".
                output += QString::fromUtf8(tool.readAll());
                return output.contains(text);
            },
            milliseconds);
    }
    bool ended(int milliseconds = 120000) {
        const bool done =
            waitUntil([&] { return tool.state() == QProcess::NotRunning; }, milliseconds);
        // Takes what was written after the last read; on a time-out it still gives story() the
        // output so far.
        output += QString::fromUtf8(tool.readAll());
        return done;
    }
    std::string story() const { return output.toStdString(); }

    // Declared before the process, so it is destroyed after it and the folder outlasts the tool
    // that works in it.
    QTemporaryDir work;
    QProcess tool;
    QString output;
    QString switchBefore;
};

TEST_F(EndToEndToolOnDesktop, AMousepadRunPassesClosesTheDocumentAndLeavesTheClipboard) {
    ClipboardManager manager;
    ASSERT_TRUE(manager.running());
    start({"textedit"}, 3);
    ASSERT_TRUE(ended()) << story();
    EXPECT_EQ(tool.exitCode(), 0) << story();
    EXPECT_TRUE(output.contains("End-to-end test in Mousepad, 3 sentences each. ")) << story();
    for (const char* header : {"ok   Mousepad #1 (documents, ", "ok   Mousepad #2 (documents, ",
                               "ok   Mousepad #3 (documents, "})
        EXPECT_TRUE(output.contains(header)) << header << "\n" << story();
    // Matched as one block: a line printed between the count, the report path and the verdict
    // would fail it.
    EXPECT_TRUE(output.contains("\n3 passed, 0 failed\nReport: " + reportPath() + "\nE2E OK\n"))
        << story();
    EXPECT_TRUE(QFile::exists(reportPath()));
    // Saved and closed: no editor window and no question left open.
    EXPECT_TRUE(waitUntil([] { return !windowShown("mousepad"); }, 5000));
    EXPECT_EQ(manager.saved(), usersCopy);
    // Its settings were in memory and its scratch files are gone with it.
    EXPECT_FALSE(QFile::exists(Runtime::Paths::settingsFolder() + "/tavrin.e2e.json"));
    // Hidden entries are listed too, or a leftover dot file would go unnoticed.
    EXPECT_EQ(QDir(scratch()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
}

TEST_F(EndToEndToolOnDesktop, AChatApplicationRunsWithoutEverSendingAMessage) {
    start({"textedit", "chatgpt"}, 2);
    ASSERT_TRUE(ended(180000)) << story();
    EXPECT_TRUE(output.contains("End-to-end test in Mousepad, ChatGPT, 2 sentences each."))
        << story();
    // The last header has no "ok", so the second chat sentence may pass or fail as long as it was
    // tried; the exit code is not checked either.
    for (const char* header :
         {"ok   Mousepad #2 (documents, ", "ok   ChatGPT #1 (aiChat, ", "ChatGPT #2 (aiChat, "})
        EXPECT_TRUE(output.contains(header)) << header << "\n" << story();
    EXPECT_FALSE(output.contains("STOPPED")) << story();
    EXPECT_FALSE(output.contains("couldn't test it")) << story();
    EXPECT_FALSE(QFile::exists(sentLog())) << "the chat window received a Return";
    EXPECT_EQ(treeSwitch(), switchBefore);
}

TEST_F(EndToEndToolOnDesktop, AKeyFromAnotherClientStopsTheWholeRun) {
    ClipboardManager manager;
    start({"textedit", "chatgpt"}, 3);
    // Waiting for the first result puts the key press in the middle of the run, with sentences
    // still to come.
    ASSERT_TRUE(outputHas("ok   Mousepad #1")) << story();
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.tap(shiftKeycode);
    ASSERT_TRUE(ended()) << story();
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(output.contains(
        "   STOPPED: the keyboard or mouse was used, so the test stopped to be safe"))
        << story();
    // The second application's heading must be absent: the stop ends the run, not just the current
    // application.
    EXPECT_FALSE(output.contains("== ChatGPT")) << story();
    EXPECT_TRUE(output.contains("E2E FAILED")) << story();
    EXPECT_EQ(manager.saved(), usersCopy) << story();
}

TEST_F(EndToEndToolOnDesktop, TheEditorClosedMidRunStopsSafelyAndTheReportIsWritten) {
    start({"textedit"}, 3);
    ASSERT_TRUE(outputHas("ok   Mousepad #1")) << story();
    QProcess::execute("xdotool", {"search", "--onlyvisible", "--class", "mousepad", "windowkill"});
    ASSERT_TRUE(ended()) << story();
    EXPECT_EQ(tool.exitCode(), 1);
    // The reason after the colon is left open; the test asks only that the run stopped and that
    // the report says so.
    EXPECT_TRUE(output.contains("   STOPPED: ")) << story();
    QFile report(reportPath());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << story();
    EXPECT_TRUE(report.readAll().contains("Stopped: ")) << story();
}

TEST_F(EndToEndToolOnDesktop, AnInterruptMidSentenceStopsAndPutsBackWhatItCan) {
    ClipboardManager manager;
    start({"textedit"}, 3);
    ASSERT_TRUE(outputHas("ok   Mousepad #1")) << story();
    ::kill(pid_t(tool.processId()), SIGINT);
    ASSERT_TRUE(ended(30000)) << story();
    // A process killed by the signal would show as CrashExit, so a normal exit with code 1 means
    // the tool handled the interrupt and left by itself.
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(reportPath()));
    // Back, unless a paste had just gone out: then it is kept, and the note says where.
    if (output.contains("\nStopped. Test text was left in Mousepad")) {
        EXPECT_TRUE(output.contains("Your clipboard was not put back")) << story();
    } else {
        // The output must end here, so a note about leftover text after "Stopped." fails the test.
        EXPECT_TRUE(output.endsWith("\nStopped.\n")) << story();
        EXPECT_EQ(manager.saved(), usersCopy) << story();
    }
}

TEST_F(EndToEndToolOnDesktop, WithoutTheAccessibilityBusNothingIsTouched) {
    // A session of its own has no accessibility bus running.
    tool.setWorkingDirectory(work.path());
    tool.setProcessChannelMode(QProcess::MergedChannels);
    // Started without start(), because dbus-run-session is the program and the tool its argument.
    // The display is still inherited, so an editor opened by mistake would be seen below.
    tool.start("dbus-run-session", {"--", qEnvironmentVariable("TAVRIN_EXE"), "--e2e",
                                    work.filePath("corpus.json"), "--apps", "textedit"});
    ASSERT_TRUE(ended(30000)) << story();
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(output.contains("E2E: needs the accessibility bus (AT-SPI). Run it in a desktop "
                                "session with at-spi2-core, then run it again.\n"))
        << story();
    EXPECT_FALSE(windowShown("mousepad"));
    EXPECT_EQ(clipboardText(), usersCopy);
}

} // namespace

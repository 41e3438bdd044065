#include "App/ProgramServices.h"
#include "ClipboardManager.h"
#include "DesktopSupport.h"
#include "Dictation/AppContext.h"
#include "Dictation/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/KeyEvents.h"
#include "Platform/Linux/ProcFsProcesses.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"
#include "Platform/Workspace.h"
#include "QtPrinters.h"
#include "RealServices.h"
#include "XTestClient.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using namespace Platform;
using namespace DesktopSupport;

const QString usersCopy = "the user's own clipboard";
constexpr unsigned returnKeycode = 36;

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The clipboard has more readers than the application pasted into: a second paste while the
// first still waits, a clipboard manager that takes every new clipboard, an application that
// reads on a connection of its own, a question the application asks before it pastes. Tavrin's
// delivery on the real Linux services and real applications, with a real clock.
class SharedClipboardOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        services.emplace(RealServices::Choice{.primarySelection = true});
        setProcesses(std::make_unique<Linux::ProcFsProcesses>());
        paster = std::make_unique<Paster>(ProgramServices::paste());
        logStart = int(logged().size()) - 1;
    }
    void TearDown() override {
        if (paster)
            paster->restoreNow();
        paster.reset();
        apps.endAll();
        setProcesses(nullptr);
        services.reset();
    }

    pid_t launch(const QString& program, const QStringList& arguments) {
        return apps.launch(program, arguments, home.path());
    }

    // Mousepad in front once its window is on the accessibility bus; 0 when it never gets there.
    pid_t openEditor() {
        const pid_t editor = launch("mousepad", {});
        const bool ready =
            editor != 0 && waitUntil(
                               [&] {
                                   return accessibility()
                                       .application(editor)
                                       ->copyAttributeValue(AccessibilityAttribute::focusedWindow)
                                       .ok();
                               },
                               8000);
        return ready ? editor : 0;
    }

    void copyByUser(const QString& text) {
        auto& board = clipboard();
        board.clearContents();
        board.setString(text, ClipboardType::string);
    }

    // Starts a delivery; it runs on while the test goes on.
    std::shared_ptr<std::optional<Paster::Delivery>> startDelivery(const QString& text) {
        auto done = std::make_shared<std::optional<Paster::Delivery>>();
        spawn(paster->deliver(text, true),
              [done](Outcome<Paster::Delivery> outcome) { *done = outcome.take(); });
        return done;
    }

    // The log's lines since the test began: the suite's tests share one log.
    QStringList logged() const {
        Log::flush();
        QFile file(Log::url());
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split('\n').mid(logStart)
                   : QStringList();
    }
    std::string logTail() const { return logged().mid(-8).join('\n').toStdString(); }

    // Once the stopped `editor` goes on, it holds `taken`, each paste once and in order, and the
    // user's copy comes back after them.
    void expectTakenOnceThenUsersCopy(pid_t editor, const QString& taken, int within) {
        EXPECT_TRUE(waitUntil([&] { return windowFieldText(editor) == taken; }, within))
            << "Mousepad holds: " << windowFieldText(editor).toStdString() << "\n"
            << logTail();
        EXPECT_TRUE(clipboardBecomes(usersCopy, 10000))
            << "the clipboard holds: " << clipboardText().toStdString() << "\n"
            << logTail();
        EXPECT_EQ(windowFieldText(editor), taken);
    }

    QTemporaryDir home;
    LaunchedApps apps;
    std::unique_ptr<Paster> paster;
    int logStart = 0;
    std::optional<RealServices> services;
};

// Mousepad, stopped across a paste, is pasted into a second time before it goes on: it reads each
// paste's words once and in order, and the user's copy comes back after both.
TEST_F(SharedClipboardOnDesktop, AnEditorStoppedAcrossTwoPastesTakesEachOnceInOrder) {
    const pid_t editor = openEditor();
    ASSERT_NE(editor, 0) << "mousepad never came to the front and onto the accessibility bus";
    copyByUser(usersCopy);
    ::kill(editor, SIGSTOP);
    const auto first = startDelivery("The first.");
    pause(1000);
    const auto second = startDelivery(" The second.");
    pause(2000);
    ::kill(editor, SIGCONT);
    expectTakenOnceThenUsersCopy(editor, "The first. The second.", 15000);
}

// A GTK program that asks for the clipboard's text every half second, as clipboard histories do.
QStringList gtkPoller(const QString& folder) {
    const QString script = folder + "/poller.py";
    QFile file(script);
    if (file.open(QIODevice::WriteOnly))
        file.write("import gi\ngi.require_version('Gtk', '3.0')\n"
                   "from gi.repository import Gtk, Gdk, GLib\n"
                   "board = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)\n"
                   "def poll():\n    board.wait_for_text()\n    return True\n"
                   "GLib.timeout_add(500, poll)\nGtk.main()\n");
    return {"/usr/bin/python3", script};
}

// Mousepad stopped across a paste while another program reads the clipboard (a GTK program
// polling it, Parcellite) or takes over each new one: once it goes on it takes the words once,
// and the user's copy comes back after them.
TEST_F(SharedClipboardOnDesktop, AnEditorStoppedAcrossAPasteTakesItWhileAnotherProgramReads) {
    const struct {
        const char* name;
        QStringList command; // none: a manager that takes each new clipboard over
    } readers[] = {
        {"a GTK program polling", gtkPoller(home.path())},
        {"Parcellite", {"parcellite", "--no-icon"}},
        {"a manager taking each copy over", {}},
    };
    for (const auto& other : readers) {
        SCOPED_TRACE(other.name);
        QProcess reader;
        std::optional<ClipboardManager> manager;
        if (other.command.isEmpty())
            manager.emplace(true);
        else
            startWithHome(reader, other.command.first(), other.command.mid(1),
                          home.filePath("reader-home"));
        const pid_t editor = openEditor();
        ASSERT_NE(editor, 0) << "mousepad never came to the front and onto the accessibility bus";
        copyByUser(usersCopy);
        ASSERT_TRUE(waitUntil([] {
            return clipboard().lastReadSinceWrite(std::nullopt).has_value();
        })) << "the other program never read the user's copy";
        ::kill(editor, SIGSTOP);
        const auto done = startDelivery("Dictated words.");
        ASSERT_TRUE(waitUntil([&] { return done->has_value(); }, 10000)) << logTail();
        // A person comes back to it a moment later.
        pause(2500);
        ::kill(editor, SIGCONT);
        expectTakenOnceThenUsersCopy(editor, "Dictated words.", 10000);
        apps.endAll();
        reader.kill();
        reader.waitForFinished(3000);
    }
}

// Mousepad stopped before a dictation that it therefore does not take in time, and a second
// dictation into it before it goes on: it takes both once, in order, and the user's copy comes
// back after them.
TEST_F(SharedClipboardOnDesktop, AnEditorStoppedBeforeTwoDictationsTakesEachOnceInOrder) {
    const pid_t editor = openEditor();
    ASSERT_NE(editor, 0) << "mousepad never came to the front and onto the accessibility bus";
    copyByUser(usersCopy);
    ::kill(editor, SIGSTOP);
    const auto first = startDelivery("The first.");
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }, 10000)) << logTail();
    ASSERT_EQ(**first, Paster::Delivery::notTaken) << logTail();
    pause(3000);
    const auto second = startDelivery(" The second.");
    pause(5000);
    ::kill(editor, SIGCONT);
    expectTakenOnceThenUsersCopy(editor, "The first. The second.", 15000);
}

// A window that closes has read nothing: xlogo, which takes no paste, closed after a paste it
// never read is not said to have taken it late, the user's copy is back, and a copy the user makes
// next is what the next program to read the clipboard gets (the X server gives that program the
// number xlogo's connection had).
TEST_F(SharedClipboardOnDesktop, AWindowClosedAfterAPasteItNeverReadTookNothing) {
    QProcess logo;
    ASSERT_NE(startWithHome(logo, "xlogo", {}, home.filePath("xlogo-home")), 0);
    ASSERT_TRUE(identifiedInFront("XLogo")) << "xlogo never came to the front";
    copyByUser(usersCopy);
    ASSERT_EQ(finished(paster->deliver("dictated words", true)), Paster::Delivery::notTaken)
        << logTail();
    logo.terminate();
    ASSERT_TRUE(logo.waitForFinished(5000));
    // This process serves the clipboard from its event loop while the other reads.
    const auto readByAnother = [] {
        QProcess reader;
        reader.start("xclip", {"-selection", "clipboard", "-o"});
        paceUntil([&] { return reader.state() == QProcess::NotRunning; });
        return QString::fromUtf8(reader.readAllStandardOutput());
    };
    EXPECT_TRUE(waitUntil([&] { return readByAnother() == usersCopy; }, 5000))
        << "another program reads: " << readByAnother().toStdString() << "\n"
        << logTail();
    QProcess copying;
    copying.start("sh", {"-c", "printf 'a new copy' | xclip -selection clipboard -i"});
    ASSERT_TRUE(copying.waitForFinished(5000));
    EXPECT_TRUE(waitUntil([&] { return readByAnother() == "a new copy"; }, 5000))
        << "another program reads: " << readByAnother().toStdString() << "\n"
        << logTail();
    EXPECT_TRUE(logged().filter("landed late").isEmpty()) << logTail();
}

// A clipboard manager that takes every new clipboard over gets nothing of a paste's words while
// the application pasted into has yet to read them: each of three pastes lands and is taken, and
// the user's copy, which the manager takes over again, is back after each.
TEST_F(SharedClipboardOnDesktop, WithAManagerTakingEveryCopyTheUsersCopyComesBackAfterEachPaste) {
    ClipboardManager manager(true);
    ASSERT_TRUE(manager.running());
    const pid_t editor = openEditor();
    ASSERT_NE(editor, 0) << "mousepad never came to the front and onto the accessibility bus";
    copyByUser(usersCopy);
    ASSERT_TRUE(waitUntil([&] { return manager.takes() == 1; }, 3000))
        << "the manager never took the user's copy";
    const QStringList words{"One.", " Two.", " Three."};
    QString expected;
    for (const QString& word : words) {
        SCOPED_TRACE(word.toStdString());
        expected += word;
        EXPECT_EQ(finished(paster->deliver(word, true)), Paster::Delivery::sent) << logTail();
        EXPECT_TRUE(waitUntil([&] { return windowFieldText(editor) == expected; }))
            << "Mousepad holds: " << windowFieldText(editor).toStdString();
        EXPECT_TRUE(clipboardBecomes(usersCopy, 5000))
            << "the clipboard holds: " << clipboardText().toStdString() << "\n"
            << logTail();
    }
    EXPECT_TRUE(logged().filter(" not taken: ").isEmpty()) << logTail();
}

// An application that reads the clipboard on a connection of its own beside its window's is the
// application in front all the same: its read is the paste's, the paste is taken, and the user's
// copy comes back.
TEST_F(SharedClipboardOnDesktop, AnApplicationReadingOnASecondConnectionTakesThePaste) {
    const QString reader = qEnvironmentVariable("TAVRIN_SECOND_READER");
    if (reader.isEmpty())
        GTEST_SKIP() << "needs TAVRIN_SECOND_READER";
    const QString read = home.filePath("read.txt");
    ASSERT_NE(launch(reader, {read}), 0) << "the reader never came to the front";
    copyByUser(usersCopy);
    EXPECT_EQ(finished(paster->deliver("dictated words", true)), Paster::Delivery::sent)
        << logTail();
    EXPECT_TRUE(waitUntil([&] { return fileText(read) == "dictated words"; }))
        << "the reader read: " << fileText(read).toStdString();
    EXPECT_TRUE(clipboardBecomes(usersCopy, 5000))
        << "the clipboard holds: " << clipboardText().toStdString();
    EXPECT_TRUE(logged().filter(" not taken: ").isEmpty()) << logTail();
}

// A terminal that asks before it pastes several lines shows its question once it has read the
// words: a Return spoken after them is pressed into no question, the words stay on the clipboard
// until the user answers, and what the user pastes then is the dictation, not their own copy.
TEST_F(SharedClipboardOnDesktop, ATerminalThatAsksBeforePastingLinesGetsTheWordsOnceAnswered) {
    const QString lines = home.filePath("lines.txt");
    const QString script =
        "while IFS= read -r line; do printf '%s\\n' \"$line\" >> '" + lines + "'; done";
    ASSERT_NE(launch("xfce4-terminal", {"--disable-server", "-x", "sh", "-c", script}), 0);
    // A person waits until the terminal shows that it takes keys.
    ASSERT_TRUE(waitUntil([] { return focusedRole() == "terminal"; }, 8000));
    const auto window = workspace().frontmostWindowNumber();
    ASSERT_TRUE(window);
    copyByUser(usersCopy);
    const DictationTarget target = AppContext::identify(ProgramServices::target(), {});
    const QString words = "rinse the brushes\ndry the cups";
    EXPECT_EQ(finished(paster->deliver(words, true)), Paster::Delivery::sent) << logTail();
    paster->press(TextProcessor::TrailingKey::enter, true, target);
    ASSERT_TRUE(waitUntil([&] { return workspace().frontmostWindowNumber() != window; }, 5000))
        << "the terminal asked nothing before the paste";
    // Long past the time the user's copy would come back after a paste.
    pause(int(1000 * (Paster::restoreDelay + 1)));
    EXPECT_NE(workspace().frontmostWindowNumber(), window) << "the question was answered";
    EXPECT_EQ(clipboardText(), words);
    EXPECT_EQ(fileText(lines), QString()) << "the Return answered the question";
    EXPECT_FALSE(logged().filter("key skipped: enter").isEmpty()) << logTail();
    EXPECT_FALSE(logged().filter("the app asked before pasting").isEmpty()) << logTail();

    // The user answers Paste, the question's own button for Return.
    XTestClient keyboard;
    keyboard.tap(returnKeycode);
    EXPECT_TRUE(waitUntil([&] { return fileText(lines) == "rinse the brushes\n"; }))
        << "the shell ran: " << fileText(lines).toStdString();
    EXPECT_TRUE(clipboardBecomes(usersCopy, 5000))
        << "the clipboard holds: " << clipboardText().toStdString() << "\n"
        << logTail();
}

// The blank that joins a dictation to the one before it is text in the paste: in vim's normal
// mode inside a terminal a typed blank would move the cursor, and the words would be glued on.
// Three pastes in a row, each after the blank that joins it, stand in the file as written.
TEST_F(SharedClipboardOnDesktop, ThreePastesIntoVimInNormalModeAreJoinedByTheirBlanks) {
    const QString file = home.filePath("notes.txt");
    const QString ready = home.filePath("vim.ready");
    ASSERT_NE(launch("xfce4-terminal", {"--disable-server", "-x", "vim", "-u", "NONE", "-N", "-c",
                                        "call writefile([], '" + ready + "')", file}),
              0);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(ready); }, 10000)) << "vim never started";
    ASSERT_TRUE(waitUntil([] { return focusedRole() == "terminal"; }, 8000));
    for (const QString& words :
         {QString("Please call me."), QString(" Then go home."), QString(" Bring the milk.")})
        EXPECT_EQ(finished(paster->deliver(words, false)), Paster::Delivery::sent) << logTail();
    XTestClient keyboard;
    constexpr unsigned escape = 9;
    keyboard.tap(escape);
    keyboard.type(":wq");
    keyboard.tap(returnKeycode);
    EXPECT_TRUE(waitUntil([&] {
        return fileText(file) == "Please call me. Then go home. Bring the milk.\n";
    })) << "vim wrote: "
        << fileText(file).toStdString();
}

} // namespace

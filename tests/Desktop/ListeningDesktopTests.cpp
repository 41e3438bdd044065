#include "AccessibleTree.h"
#include "ClipboardManager.h"
#include "DesktopSupport.h"
#include "Platform/Clipboard.h"
#include "Platform/Workspace.h"
#include "QtPrinters.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Platform;
using namespace DesktopSupport;

const QString usersCopy = "the user's own copy";
constexpr unsigned returnKeycode = 36, escapeKeycode = 9, controlKeycode = 37, endKeycode = 115,
                   backSpaceKeycode = 22;

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The number of the last paste the log says was sent.
QString lastPasteNumber(const RunningApp& app) {
    static const QRegularExpression sent("paste sent #(\\d+)");
    QString number;
    for (auto match = sent.globalMatch(app.log()); match.hasNext();)
        number = match.next().captured(1);
    return number;
}

// One Tavrin for the whole suite, started as a user starts it, and the applications a user
// dictates into, spoken to as a user speaks: from the moment the talk key goes down, not from the
// moment the app shows that it listens.
class ListeningOnDesktop : public SpokenSentenceOnDesktop {
protected:
    static void TearDownTestSuite() {
        shared.reset();
        if (editor) {
            editor->kill();
            editor->waitForFinished(3000);
        }
        editor.reset();
        editorHome.reset();
    }

    void TearDown() override {
        for (QProcess* app : {&terminal, &notes})
            if (app->state() != QProcess::NotRunning) {
                app->kill();
                app->waitForFinished(3000);
            }
        setClipboard(nullptr);
        setWorkspace(nullptr);
        SpokenSentenceOnDesktop::TearDown();
    }

    // Tavrin running with a model to dictate with; none when it never got there.
    RunningApp* tavrin() { return readyTavrin(shared); }

    // Holds the talk key while the clip plays into the microphone, the first word spoken as the
    // key goes down; whether the press reached Tavrin and the clip played.
    bool speakAtThePress(const RunningApp& app, const QString& spoken) {
        const int presses = app.logCount("key down: ");
        keyboard.key(RunningApp::talkKeycode, true);
        const bool played = playIntoMicrophone(spoken);
        keyboard.key(RunningApp::talkKeycode, false);
        return played && waitUntil([&] { return app.logCount("key down: ") > presses; });
    }

    // One dictation that is pasted; whether the paste went out.
    bool dictateOnce(const RunningApp& app, const QString& spoken) {
        const int pastes = app.logCount("paste sent #");
        return speakAtThePress(app, spoken) &&
               waitUntil([&] { return app.logCount("paste sent #") > pastes; }, 30000);
    }

    // The bash of a terminal, whose history file gets each line it runs at once; answers the
    // arguments that start it and where its history goes.
    QStringList shell(const QString& name) const {
        const QString rcPath = work.filePath(name + ".bashrc");
        QFile rc(rcPath);
        if (rc.open(QIODevice::WriteOnly))
            rc.write(("PS1='$ '\nHISTFILE='" + history(name) +
                      "'\nPROMPT_COMMAND='history -a'\n: > '" + ready(name) + "'\n")
                         .toUtf8());
        return {"bash", "--rcfile", rcPath, "-i"};
    }
    QString history(const QString& name) const { return work.filePath(name + ".history"); }
    QString ready(const QString& name) const { return work.filePath(name + ".ready"); }

    // Konsole with its widgets on the accessibility bus, as Qt applications are only when asked,
    // at its shell's prompt; its process id, 0 when it never got there.
    pid_t konsoleAtItsPrompt() {
        const pid_t pid = launchInFront(
            terminal, "env",
            QStringList{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "konsole", "--separate", "-e"} +
                shell("konsole"),
            work.filePath("konsole-home"));
        if (pid == 0 || !waitUntil([&] { return QFileInfo::exists(ready("konsole")); }, 15000))
            return 0;
        return pid;
    }

    // An application that takes text and never joins the accessibility bus, its text written to
    // `path` as it comes: an xterm running `cat` on a terminal that hands on every key at once,
    // or a Tk text box. With `focusEvents` the terminal tells its program when it loses the
    // focus and gets it back (ESC [O, ESC [I), as vim and Emacs ask it to.
    bool xtermWritingTo(const QString& path, bool focusEvents = false) {
        const QString report = focusEvents ? "printf '\\033[?1004h' && " : "";
        return launchInFront(terminal, "xterm",
                             {"-e", "sh", "-c", report + "stty -icanon && cat > '" + path + "'"},
                             work.filePath("xterm-home")) != 0 &&
               waitUntil([&] { return QFileInfo::exists(path); });
    }
    bool tkNotesWritingTo(const QString& path) {
        const QString script = work.filePath("notes.tcl");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("wm title . {Tavrin test notes}\n"
                   "text .t\npack .t\nfocus -force .t\n"
                   // Tk's own Ctrl+V also scrolls a page and moves the caret.
                   "bind .t <Control-v> {tk_textPaste %W; break}\n"
                   "proc save {} {\n"
                   "  set f [open [lindex $::argv 0] w]\n"
                   "  puts -nonewline $f [.t get 1.0 end-1c]\n"
                   "  close $f\n"
                   "  after 50 save\n"
                   "}\nsave\n");
        file.close();
        startWithHome(notes, "wish", {script, path}, work.filePath("notes-home"));
        return waitUntil(
            [] { return workspace().frontmostWindowTitle() == QString("Tavrin test notes"); },
            15000);
    }

    // Mousepad in front, started once for the suite; its process id, 0 when it never came.
    pid_t mousepadInFront() {
        if (editor && editor->state() != QProcess::NotRunning)
            return bringToFront(pid_t(editor->processId())) ? pid_t(editor->processId()) : 0;
        editorHome = std::make_unique<QTemporaryDir>();
        editor = std::make_unique<QProcess>();
        return launchInFront(*editor, "mousepad", {}, editorHome->path());
    }

    // Tavrin ready to dictate and Mousepad in front: Mousepad's process id, 0 when either never
    // got there.
    pid_t readyInMousepad() { return tavrin() ? mousepadInFront() : 0; }

    // Brings the window of `pid` to the front, as a click on it would; whether it came.
    static bool bringToFront(pid_t pid) {
        QProcess::execute("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid),
                                      "--name", ".", "windowactivate", "--sync"});
        return waitUntil([pid] {
            const auto front = workspace().frontmostApplication();
            return front && front->processIdentifier == pid;
        });
    }

    static void copyByUser() {
        auto& board = clipboard();
        board.clearContents();
        board.setString(usersCopy, ClipboardType::string);
    }

    static int timesIn(pid_t editor, const QString& words) {
        return int(windowFieldText(editor).count(words, Qt::CaseInsensitive));
    }

    QString spokenBy(const QString& voice, const QString& text, const QString& name) {
        const QString path = work.filePath(name + ".wav");
        return QProcess::execute("flite", {"-voice", voice, "-t", text, "-o", path}) == 0
                   ? path
                   : QString();
    }

    static inline std::unique_ptr<RunningApp> shared;
    static inline std::unique_ptr<QProcess> editor;
    static inline std::unique_ptr<QTemporaryDir> editorHome;
    QProcess terminal;
    QProcess notes;
};

// Konsole shows Tavrin hundreds of objects on the bus; the recording starts at the press all the
// same, and each dictation lands whole at the prompt with the user's clipboard back at once.
TEST_F(ListeningOnDesktop, ThreeDictationsInARowLandAtKonsolesPrompt) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    ASSERT_NE(konsoleAtItsPrompt(), 0) << "Konsole never showed its prompt";
    const QString heard = "call me when you get";
    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE(dictation);
        auto& board = clipboard();
        board.clearContents();
        board.setString(usersCopy, ClipboardType::string);
        ASSERT_TRUE(dictateOnce(*app, clip)) << app->story();
        EXPECT_TRUE(clipboardBecomes(usersCopy, 2000))
            << "the clipboard holds: " << clipboardText().toStdString() << "\n"
            << app->story();
        keyboard.tap(returnKeycode);
        EXPECT_TRUE(waitUntil(
            [&] {
                return fileText(history("konsole")).count(heard, Qt::CaseInsensitive) == dictation;
            },
            10000))
            << "the shell ran: " << fileText(history("konsole")).toStdString() << "\n"
            << app->story();
    }
}

// An application that does not answer the bus (here stopped outright) cannot hold up the
// recording: the words spoken at the press are all in the text, once it answers again.
TEST_F(ListeningOnDesktop, AnApplicationThatDoesNotAnswerTheBusLosesNoWords) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const pid_t konsole = konsoleAtItsPrompt();
    ASSERT_NE(konsole, 0) << "Konsole never showed its prompt";
    const int pastes = app->logCount("paste sent #");
    ::kill(konsole, SIGSTOP);
    const bool spoken = speakAtThePress(*app, clip);
    ::kill(konsole, SIGCONT);
    ASSERT_TRUE(spoken) << app->story();
    ASSERT_TRUE(waitUntil([&] { return app->logCount("paste sent #") > pastes; }, 30000))
        << app->story();
    keyboard.tap(returnKeycode);
    EXPECT_TRUE(waitUntil(
        [&] {
            return fileText(history("konsole"))
                .contains("call me when you get", Qt::CaseInsensitive);
        },
        10000))
        << "the shell ran: " << fileText(history("konsole")).toStdString() << "\n"
        << app->story();
}

// Where the text before the caret cannot be read, a dictation follows Tavrin's own last one in
// that window as it would follow it in a field that can be read, and starts after a space where
// the user has typed since; what the user typed after moving the caret by keys is followed too.
TEST_F(ListeningOnDesktop, DictationsIntoFieldsOffTheBusAreSpacedAsAPersonWrites) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    // pocketsphinx hears every word of this voice's sentence, the first and last too.
    const QString spoken = spokenBy("slt", "please send the report to my manager", "report");
    ASSERT_FALSE(spoken.isEmpty());
    // What is judged is the spacing and the case; a loaded machine may mishear a word between.
    const QString sentence = "please send [a-z]+( [a-z]+)* to my manager";
    struct Case {
        const char* label;
        std::function<bool(const QString& path)> open;
        std::function<void()> typeBeforeTheThird;
        QString shown;    // what the text ends with once typed
        QString expected; // of the three dictations with the typing before the third
    };
    const QString formal = "P" + sentence.mid(1) + "\\.";
    const Case cases[] = {
        {"a terminal, written in the very casual style",
         [&](const QString& path) { return xtermWritingTo(path); }, [&] { keyboard.type(" ok"); },
         " ok", "^" + sentence + " " + sentence + " ok " + sentence + "$"},
        {"a text box of the formal style",
         [&](const QString& path) { return tkNotesWritingTo(path); },
         [&] { keyboard.type(" Thanks."); }, " Thanks.",
         "^" + formal + " " + formal + " Thanks\\. " + formal + "$"},
        // The caret moved by keys, then a comma in place of the period: the sentence goes on.
        {"a text box, a comma typed after Ctrl+End",
         [&](const QString& path) { return tkNotesWritingTo(path); },
         [&] {
             keyboard.key(controlKeycode, true);
             keyboard.tap(endKeycode);
             keyboard.key(controlKeycode, false);
             keyboard.tap(backSpaceKeycode);
             keyboard.type(",");
         },
         "manager,", "^" + formal + " " + formal.chopped(2) + ", " + sentence + "\\.$"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        const QString path = work.filePath("written.txt");
        QFile::remove(path);
        ASSERT_TRUE(row.open(path)) << "never came to the front";
        // Each step once the last one shows, as a person goes on.
        const auto dictated = [&](int times) {
            return dictateOnce(*app, spoken) &&
                   waitUntil([&] { return fileText(path).count("manager") == times; }, 10000);
        };
        ASSERT_TRUE(dictated(1)) << fileText(path).toStdString() << "\n" << app->story();
        ASSERT_TRUE(dictated(2)) << fileText(path).toStdString() << "\n" << app->story();
        row.typeBeforeTheThird();
        ASSERT_TRUE(waitUntil([&] { return fileText(path).endsWith(row.shown); }));
        ASSERT_TRUE(dictated(3)) << fileText(path).toStdString() << "\n" << app->story();
        const QRegularExpression expected(row.expected);
        EXPECT_TRUE(expected.match(fileText(path)).hasMatch())
            << "written: " << fileText(path).toStdString() << "\n"
            << app->story();
        for (QProcess* opened : {&terminal, &notes})
            if (opened->state() != QProcess::NotRunning) {
                opened->kill();
                opened->waitForFinished(3000);
            }
    }
}

// A command typed at the prompt of a terminal off the bus, before any dictation there: the words
// follow it after a blank on its line, and nothing runs until the user presses Return.
TEST_F(ListeningOnDesktop, TheWordsFollowACommandTypedInATerminalOffTheBus) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const QString spoken = spokenBy("slt", "please send the report to my manager", "report");
    ASSERT_FALSE(spoken.isEmpty());
    ASSERT_NE(launchInFront(terminal, "xterm", QStringList{"-e"} + shell("xterm"),
                            work.filePath("xterm-home")),
              0);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(ready("xterm")); }, 15000))
        << "bash never showed its prompt";
    keyboard.type("echo");
    ASSERT_TRUE(dictateOnce(*app, spoken)) << app->story();
    EXPECT_TRUE(staysFalseFor([&] { return !fileText(history("xterm")).isEmpty(); }, 2000))
        << "the shell ran: " << fileText(history("xterm")).toStdString();
    keyboard.tap(returnKeycode);
    QString ran;
    ASSERT_TRUE(waitUntil([&] { return !(ran = fileText(history("xterm"))).isEmpty(); }, 10000))
        << app->story();
    // The words a loaded machine hears between the first and the last may vary.
    EXPECT_TRUE(QRegularExpression("^echo please send [a-z]+( [a-z]+)* to my manager\\n$")
                    .match(ran)
                    .hasMatch())
        << "the shell ran: " << ran.toStdString() << "\n"
        << app->story();
}

// Esc tapped with the talk key still held cancels the dictation and is Tavrin's alone: the
// application in front never sees it, nor loses the keyboard's focus for it, which a terminal
// would tell its program. So too when Tavrin is busy as the keys go down and up: the talk key's
// release it took along with Esc is the application's again, and the letter typed next is a
// letter, not Ctrl with it.
TEST_F(ListeningOnDesktop, EscWithTheTalkKeyHeldCancelsAndNeverReachesTheApplication) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const QString path = work.filePath("typed.txt");
    ASSERT_TRUE(xtermWritingTo(path, true)) << "xterm never came to the front";
    const auto stopped = [pid = app->pid()] {
        const QString stat = fileText(QString("/proc/%1/stat").arg(pid));
        return stat.section(") ", 1, 1).startsWith('T');
    };
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "Tavrin busy" : "Tavrin answering at once");
        // What the terminal passed on before is left aside, once a letter typed is the last
        // thing cat read: the report of the window gaining the focus may come after a letter
        // typed as it came to the front, or the letter go before the focus came.
        bool letterLast = false;
        for (int tries = 0; tries < 5 && !letterLast; ++tries) {
            keyboard.type("x");
            letterLast = waitUntil([&] { return fileText(path).endsWith('x'); }, 1000);
        }
        ASSERT_TRUE(letterLast) << "cat read: "
                                << fileText(path).toUtf8().toPercentEncoding(" ").toStdString();
        const qsizetype before = fileText(path).size();
        // Spoken to, then Esc, with the key held all along.
        keyboard.key(RunningApp::talkKeycode, true);
        ASSERT_TRUE(playIntoMicrophone(clip));
        ASSERT_TRUE(recordsFromMicrophone(app->pid())) << app->story();
        if (busy) {
            ::kill(app->pid(), SIGSTOP);
            ASSERT_TRUE(waitUntil(stopped));
            keyboard.key(escapeKeycode, true);
            keyboard.key(RunningApp::talkKeycode, false);
            keyboard.key(escapeKeycode, false);
            ::kill(app->pid(), SIGCONT);
        } else {
            keyboard.tap(escapeKeycode);
        }
        // Cancelled while the key is still held: the recording stops at once.
        EXPECT_TRUE(waitUntil([&] { return !recordsFromMicrophone(app->pid()); }, 5000))
            << app->story();
        if (!busy)
            keyboard.key(RunningApp::talkKeycode, false);
        keyboard.type("a");
        keyboard.tap(returnKeycode);
        ASSERT_TRUE(waitUntil([&] { return fileText(path).mid(before).contains('\n'); }, 10000))
            << fileText(path).mid(before).toStdString();
        EXPECT_EQ(fileText(path).mid(before), "a\n")
            << "cat read an Esc, a focus change or Ctrl+A" << app->story();
    }
}

// A dictation into a window that takes no text leaves its words waiting to be read; the user
// turns to Mousepad and speaks again at once: the press starts listening there and then, that
// dictation lands, and what comes back after it is the user's own copy, not the first words.
TEST_F(ListeningOnDesktop, ADictationRightAfterOneNothingTookLandsInTheNextWindow) {
    const pid_t mousepad = readyInMousepad();
    ASSERT_NE(mousepad, 0) << (shared ? shared->story() : std::string());
    RunningApp* app = shared.get();
    const QString heard = "call me when you get";
    const int before = timesIn(mousepad, heard);
    // xlogo names no process on its window: it is known by its class.
    ASSERT_NE(startWithHome(terminal, "xlogo", {}, work.filePath("xlogo-home")), 0);
    ASSERT_TRUE(identifiedInFront("XLogo")) << "xlogo never came to the front";
    copyByUser();
    const int judged = app->logCount(" not taken: ");
    ASSERT_TRUE(dictateOnce(*app, clip)) << app->story();
    ASSERT_TRUE(bringToFront(mousepad)) << "Mousepad never came back to the front";
    ASSERT_EQ(app->logCount(" not taken: "), judged)
        << "the test came too late: the first paste no longer waits to be read";
    ASSERT_TRUE(dictateOnce(*app, clip)) << app->story();
    EXPECT_TRUE(waitUntil([&] { return timesIn(mousepad, heard) == before + 1; }, 10000))
        << "Mousepad holds: " << windowFieldText(mousepad).toStdString() << "\n"
        << app->story();
    EXPECT_TRUE(clipboardBecomes(usersCopy, 5000))
        << "the clipboard holds: " << clipboardText().toStdString() << "\n"
        << app->story();
}

// Mousepad stops answering just after the talk key's release and answers again only once Tavrin
// has said that nothing took the paste: the text lands once, the pill no longer asks for a paste
// by hand, and the user's clipboard comes back after the late paste.
TEST_F(ListeningOnDesktop, AnEditorStoppedAcrossThePasteTakesItOnceWithTheUsersClipboardBack) {
    const pid_t mousepad = readyInMousepad();
    ASSERT_NE(mousepad, 0) << (shared ? shared->story() : std::string());
    RunningApp* app = shared.get();
    const QString heard = "call me when you get";
    const int before = timesIn(mousepad, heard);
    copyByUser();
    const int sentBefore = app->logCount("paste sent #");
    const bool spoken = speakAtThePress(*app, clip);
    ::kill(mousepad, SIGSTOP);
    // An earlier case's paste may still be judged meanwhile: follow this one by its number.
    const bool sent =
        spoken && waitUntil([&] { return app->logCount("paste sent #") > sentBefore; }, 30000);
    const QString number = sent ? lastPasteNumber(*app) : QString();
    const bool notTaken =
        sent && waitUntil([&] { return app->logHas("paste #" + number + " not taken: "); }, 30000);
    ::kill(mousepad, SIGCONT);
    ASSERT_TRUE(notTaken) << app->story();

    EXPECT_TRUE(waitUntil([&] { return timesIn(mousepad, heard) == before + 1; }, 10000))
        << "Mousepad holds: " << windowFieldText(mousepad).toStdString() << "\n"
        << app->story();
    const QString copied = "Copied. Press Ctrl+V in the field you want";
    EXPECT_TRUE(waitUntil(
        [&] { return !AccessibleTree::named(AccessibleTree::showing(app->pid()), copied); }, 2000))
        << "the pill still asks for a second paste";
    EXPECT_TRUE(clipboardBecomes(usersCopy, 5000))
        << "the clipboard holds: " << clipboardText().toStdString() << "\n"
        << app->story();
    EXPECT_EQ(timesIn(mousepad, heard), before + 1)
        << "Mousepad holds: " << windowFieldText(mousepad).toStdString();
    EXPECT_TRUE(app->logHas("paste #" + number + " landed late: ")) << app->story();
}

// Tavrin told to quit while Mousepad, stopped across the talk key's release, has yet to read the
// paste: Tavrin cannot serve the words once it has gone, and the clipboard manager takes over what
// the clipboard holds as it goes. Once Mousepad goes on it pastes the dictated words, never the
// user's own copy.
TEST_F(ListeningOnDesktop, AQuitWhileAStoppedEditorHasYetToReadThePasteNeverPastesTheUsersCopy) {
    ClipboardManager manager(true);
    ASSERT_TRUE(manager.running());
    // Tavrin runs once per session: the suite's own goes, and the next case starts it again.
    shared.reset();
    RunningApp quitting;
    ASSERT_TRUE(quitting.start());
    ASSERT_TRUE(
        waitUntil([&] { return quitting.hasModel() && quitting.logHas("launch v"); }, 60000))
        << quitting.story();
    const pid_t mousepad = mousepadInFront();
    ASSERT_NE(mousepad, 0) << "mousepad never came to the front";
    const QString heard = "call me when you get";
    const int before = timesIn(mousepad, heard);
    const auto goesOn = qScopeGuard([&] { ::kill(mousepad, SIGCONT); });
    copyByUser();
    ASSERT_TRUE(speakAtThePress(quitting, clip)) << quitting.story();
    ::kill(mousepad, SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return quitting.logHas("paste sent #"); }, 30000))
        << quitting.story();
    // A person gives up on it a moment later.
    pause(2500);
    ::kill(quitting.pid(), SIGTERM);
    ASSERT_TRUE(quitting.process().waitForFinished(10000)) << quitting.story();
    ::kill(mousepad, SIGCONT);
    EXPECT_TRUE(waitUntil([&] { return timesIn(mousepad, heard) == before + 1; }, 10000))
        << "Mousepad holds: " << windowFieldText(mousepad).toStdString() << "\n"
        << quitting.story();
    EXPECT_FALSE(windowFieldText(mousepad).contains(usersCopy))
        << "Mousepad holds: " << windowFieldText(mousepad).toStdString();
}

} // namespace

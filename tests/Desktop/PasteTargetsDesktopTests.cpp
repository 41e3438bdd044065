#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "Platform/Clipboard.h"
#include "Platform/Workspace.h"
#include "QtPrinters.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <X11/keysym.h>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// What pocketsphinx hears of the sentence flite speaks.
const QString heard = "call me when you get";
const QString usersCopy = "the user's own copy";
constexpr unsigned returnKeycode = 36;
// How soon after a paste the user's clipboard must be back.
constexpr int backWithin = 2000;

// Applications that take a paste their own way, or take none, each dictated to as a person does:
// the talk key held, the sentence spoken, what landed read where the application put it.
class PasteTargetsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    void TearDown() override {
        for (const pid_t pid : started)
            ::kill(pid, SIGKILL);
        setClipboard(nullptr);
        setWorkspace(nullptr);
        SpokenSentenceOnDesktop::TearDown();
    }

    bool startTavrin() {
        return tavrin.start() &&
               waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 60000);
    }

    // Starts `program` and waits until a window of `identity` is in front; whether one came. The
    // window's process need not be the one started (a terminal's server opens it): it is ended
    // with the test.
    bool startInFront(QProcess& app, const QString& program, const QStringList& arguments,
                      const QString& identity) {
        if (startWithHome(app, program, arguments, work.filePath(program + "-home")) == 0)
            return false;
        const std::optional<pid_t> front = identifiedInFront(identity);
        if (front && *front > 0 && *front != app.processId())
            started.push_back(*front);
        return front.has_value();
    }

    void copyByUser() {
        auto& board = clipboard();
        board.clearContents();
        board.setString(usersCopy, ClipboardType::string);
    }

    // Speaks the sentence with the talk key held; whether the paste went out.
    bool dictateAndPaste() {
        const int pastes = tavrin.logCount("paste sent #");
        return dictate(tavrin, keyboard, clip) &&
               waitUntil([&] { return tavrin.logCount("paste sent #") > pastes; }, 30000);
    }

    // A file the shell of a terminal writes its lines to as it runs them, and a file it makes
    // once it shows its prompt.
    QString history(const QString& terminal) const { return work.filePath(terminal + ".history"); }
    QString ready(const QString& terminal) const { return work.filePath(terminal + ".ready"); }

    // The command line of an interactive bash that writes each line it runs to its history at
    // once.
    QStringList shell(const QString& terminal) const {
        const QString path = work.filePath(terminal + ".bashrc");
        QFile rc(path);
        if (rc.open(QIODevice::WriteOnly))
            rc.write(("PS1='$ '\nHISTFILE='" + history(terminal) +
                      "'\nPROMPT_COMMAND='history -a'\n: > '" + ready(terminal) + "'\n")
                         .toUtf8());
        return {"bash", "--rcfile", path, "-i"};
    }

    // Three dictations in a row at the prompt of `terminal`'s shell, each run by the user's
    // Return, with the user's copy back on the clipboard and their empty selection empty again
    // within two seconds of each paste.
    void dictateThreeLinesAtThePrompt(const QString& terminal) {
        copyByUser();
        for (int dictation = 1; dictation <= 3; ++dictation) {
            SCOPED_TRACE("dictation " + std::to_string(dictation));
            ASSERT_TRUE(dictateAndPaste()) << tavrin.story();
            EXPECT_TRUE(waitUntil([] { return clipboardText() == usersCopy; }, backWithin))
                << "the clipboard holds: " << clipboardText().toStdString() << "\n"
                << tavrin.story();
            EXPECT_TRUE(waitUntil([] { return !somethingSelected(); }, backWithin));
            keyboard.tap(returnKeycode);
            EXPECT_TRUE(waitUntil([&] { return linesHeard(terminal) == dictation; }, 10000))
                << "the shell ran " << linesHeard(terminal) << " lines with the words\n"
                << tavrin.story();
        }
    }

    // An editor with a terminal pane that F4 shows: its name and identity, and the command that
    // starts it with a script as the pane's shell.
    struct PaneEditor {
        QString name;
        QString identity;
        std::function<QStringList(const QString& shellScript)> command;
    };
    // Kate's pane is Konsole's, run with the user's shell; Kate keeps in its data whether the pane
    // showed when it last ran, so it has data of its own.
    PaneEditor kate() const {
        return {"kate", "org.kde.kate", [this](const QString& shellScript) {
                    return QStringList{"env",
                                       "SHELL=" + shellScript,
                                       "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                                       "XDG_DATA_HOME=" + work.filePath("kate-data"),
                                       "kate",
                                       "-n",
                                       work.filePath("notes.txt")};
                }};
    }
    // Geany's pane is a VTE terminal in its message window, run with the shell its settings name.
    PaneEditor geany() const {
        return {"geany", "geany", [this](const QString& shellScript) {
                    const QString settings = work.filePath("geany-settings");
                    QDir().mkpath(settings);
                    QFile file(settings + "/geany.conf");
                    if (file.open(QIODevice::WriteOnly))
                        file.write(("[VTE]\nload_vte=true\nshell=" + shellScript + "\n").toUtf8());
                    return QStringList{"geany", "-c", settings, "-i", work.filePath("notes.txt")};
                }};
    }

    // `pane`'s editor in front with its terminal pane shown and holding the keys, the pane's shell
    // at its prompt, the user's selection empty; `pid` is its process.
    void openTerminalPane(const PaneEditor& pane, pid_t& pid) {
        const QString shellScript = work.filePath(pane.name + "-shell");
        QFile launcher(shellScript);
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write(("#!/bin/sh\nexec " + shell(pane.name).join(' ') + "\n").toUtf8());
        launcher.close();
        launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ExeOwner);
        const QStringList command = pane.command(shellScript);
        ASSERT_TRUE(startInFront(editor, command.front(), command.mid(1), pane.identity))
            << "never came to the front";
        // F4 shows the pane (and hides it again): pressed once, when the editor answers the bus.
        pid = workspace().frontmostApplication()->processIdentifier;
        ASSERT_TRUE(waitUntil([&] { return !AccessibleTree::showing(pid).empty(); }, 20000));
        constexpr unsigned f4 = 70;
        keyboard.tap(f4);
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(ready(pane.name)); }, 30000))
            << "the terminal pane's shell never showed its prompt";
        // Qt leaves a container above the pane unmarked as showing while the terminal shows.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto shown = AccessibleTree::everything(pid);
                return std::any_of(
                    shown.begin(), shown.end(), [](const AccessibleTree::Shown& item) {
                        return item.focused && item.onScreen && item.role == "terminal";
                    });
            },
            10000))
            << "the terminal pane never took the keys";
        ASSERT_FALSE(somethingSelected());
    }

    // How many lines the shell ran hold the sentence.
    int linesHeard(const QString& terminal) const {
        QFile file(history(terminal));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(file.readAll()).count(heard, Qt::CaseInsensitive));
    }

    RunningApp tavrin;
    std::vector<pid_t> started;
};

// GNOME Terminal asks a new clipboard owner what it holds and drops a paste key that comes
// before the answer; urxvt pastes the primary selection with Shift+Insert; st is named by no table
// and its window class ("st-256color") by no desktop entry: only the program its desktop entry
// runs says it is a terminal, where Ctrl+V would leave bash quoting the user's next key.
// Alacritty, started as st has gone, reads the clipboard on a connection of its own beside its
// window's, and the X server gives one of them the ids st's had; mlterm takes no Ctrl+Shift+V
// (bash would get a control character) and pastes the primary selection with Shift+Insert, its
// desktop entry alone saying it is a terminal. Each of three dictations in a row stands at the
// shell's prompt, where the user's Return runs it, and the user's clipboard is back within two
// seconds of each paste, their empty selection empty again.
TEST_F(PasteTargetsOnDesktop, ThreeDictationsInARowLandAtTheShellPromptOfEachTerminal) {
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    ASSERT_FALSE(somethingSelected());
    struct Terminal {
        QString name;
        QString identity;
        QStringList arguments; // before the shell's command
    };
    const Terminal terminals[] = {
        {"gnome-terminal", "org.gnome.Terminal", {"--wait", "--"}},
        {"urxvt", "rxvt-unicode", {"-e"}},
        {"st", "st", {"-e"}},
        {"alacritty", "Alacritty", {"-e"}},
        {"mlterm", "mlterm", {"-e"}},
    };
    for (const Terminal& terminal : terminals) {
        SCOPED_TRACE(terminal.name.toStdString());
        QProcess app;
        ASSERT_TRUE(startInFront(app, terminal.name, terminal.arguments + shell(terminal.name),
                                 terminal.identity))
            << "never came to the front";
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(ready(terminal.name)); }, 15000))
            << "the shell never showed its prompt";
        // Copied once: after the first paste the user's copy is Tavrin's to serve.
        dictateThreeLinesAtThePrompt(terminal.name);
        app.kill();
        app.waitForFinished(3000);
    }
}

// Emacs's Edit › Paste shows C-y, and Ctrl+V scrolls its buffer: its own Paste item is pressed.
// Each of three dictations in a row lands in the buffer, and the user's clipboard is back after
// each, their empty selection empty again.
TEST_F(PasteTargetsOnDesktop, ThreeDictationsInARowLandInAnEmacsBuffer) {
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    ASSERT_FALSE(somethingSelected());
    // Copied before Emacs starts: its Paste item reads as greyed out while the clipboard is empty,
    // until its menus are opened.
    copyByUser();
    // Emacs writes its buffer to a file at each change, for the test to read what it shows.
    const QString buffer = work.filePath("emacs.buffer");
    const QString writes = "(add-hook 'after-change-functions (lambda (&rest _) (write-region nil "
                           "nil \"" +
                           buffer + "\" nil 'silent)))";
    QProcess app;
    ASSERT_TRUE(startInFront(app, "emacs", {"-Q", "--eval", writes}, "emacs"))
        << "never came to the front";
    const auto landed = [&] {
        QFile file(buffer);
        return file.open(QIODevice::ReadOnly)
                   ? int(QString::fromUtf8(file.readAll()).count(heard, Qt::CaseInsensitive))
                   : 0;
    };
    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE("dictation " + std::to_string(dictation));
        ASSERT_TRUE(dictateAndPaste()) << tavrin.story();
        EXPECT_TRUE(waitUntil([&] { return landed() == dictation; }, 10000))
            << "the buffer holds the words " << landed() << " times\n"
            << tavrin.story();
        EXPECT_TRUE(waitUntil([] { return clipboardText() == usersCopy; }, backWithin))
            << "the clipboard holds: " << clipboardText().toStdString() << "\n"
            << tavrin.story();
        EXPECT_TRUE(waitUntil([] { return !somethingSelected(); }, backWithin));
    }
    app.kill();
    app.waitForFinished(3000);
}

// A window that takes no text and is on no accessibility bus, xlogo's: nothing asks for the
// paste, so the words stay on the clipboard instead of the user's copy, and the pill says so:
// Ctrl+V was pressed already, so it says where to press it, and a screen reader hears its second
// line too.
TEST_F(PasteTargetsOnDesktop, WordsNoWindowTookStayOnTheClipboardWithTheCopiedPill) {
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    QProcess app;
    ASSERT_TRUE(startInFront(app, "xlogo", {}, "XLogo")) << "never came to the front";
    copyByUser();
    ASSERT_TRUE(dictateAndPaste()) << tavrin.story();

    const QString copied = "Copied. Press Ctrl+V in the field you want";
    const auto pill = [&] {
        return AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), copied);
    };
    std::optional<AccessibleTree::Shown> shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = pill()).has_value(); }, 10000)) << tavrin.story();
    if (shown) {
        EXPECT_EQ(shown->description, "The app in front didn't take the paste");
    }
    EXPECT_TRUE(clipboardText().contains(heard, Qt::CaseInsensitive))
        << "the clipboard holds: " << clipboardText().toStdString();
    // The pill leaves after the time the user's copy would have come back in.
    EXPECT_TRUE(waitUntil([&] { return !pill(); }, 10000));
    EXPECT_TRUE(clipboardText().contains(heard, Qt::CaseInsensitive))
        << "the clipboard holds: " << clipboardText().toStdString();
    EXPECT_TRUE(tavrin.logHas("not taken: the app in front didn't ask for the text within 5 s"))
        << tavrin.story();
}

// Keys go where the focus is, while a window's Paste item acts where its application chooses:
// Writer's Edit › Paste fills the document while the keys are in its find bar. Three dictations
// into the find bar land there, one after another, and the document keeps what the user typed.
TEST_F(PasteTargetsOnDesktop, ThreeDictationsIntoAWordProcessorsFindBarLandThere) {
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    QProcess writer;
    const auto office =
        openOffice(writer, "lowriter", "LibreOffice Writer", work.filePath("writer-home"));
    ASSERT_TRUE(office) << "LibreOffice Writer never came to the front";
    started.push_back(*office);
    // The item of `role` that has the keys, as a screen reader finds it.
    const auto focused = [&](const QString& role) -> std::optional<AccessibleTree::Shown> {
        for (const auto& shown : AccessibleTree::showing(*office))
            if (shown.focused && shown.role == role)
                return shown;
        return std::nullopt;
    };
    // The window can be in front before its document takes the keys.
    ASSERT_TRUE(waitUntil([&] { return focused("paragraph").has_value(); }, 30000))
        << "the document never took the keys";
    const QString typed = "Ledger notes apples pears plums";
    keyboard.type(typed);
    const auto body = [&] {
        for (const auto& shown : AccessibleTree::everything(*office))
            if (shown.role == "paragraph" && shown.text.contains("Ledger"))
                return shown.text;
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return body().contains("plums"); }, 15000))
        << "the document holds: " << body().toStdString();
    const QString written = body();
    constexpr unsigned control = 37, letterF = 41;
    keyboard.key(control, true);
    keyboard.tap(letterF);
    keyboard.key(control, false);
    ASSERT_TRUE(waitUntil([&] { return focused("text").has_value(); }, 10000))
        << "the find bar never took the keys";
    copyByUser();
    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE("dictation " + std::to_string(dictation));
        ASSERT_TRUE(dictateAndPaste()) << tavrin.story();
        // The find bar's field: the text field with the keys.
        const auto found = [&] {
            return focused("text").value_or(AccessibleTree::Shown{}).text;
        };
        EXPECT_TRUE(waitUntil(
            [&] { return found().count(heard, Qt::CaseInsensitive) == dictation; }, 10000))
            << "the find bar holds: " << found().toStdString() << "\n"
            << tavrin.story();
        EXPECT_TRUE(waitUntil([] { return clipboardText() == usersCopy; }, backWithin))
            << "the clipboard holds: " << clipboardText().toStdString();
    }
    EXPECT_EQ(body(), written) << "the document changed";
}

// A terminal pane inside an editor is a terminal: Kate's terminal takes three dictations in a
// row at its shell's prompt, pasted as a terminal pastes (Ctrl+V would leave bash quoting the
// user's next key), with the user's clipboard back after each.
TEST_F(PasteTargetsOnDesktop, ThreeDictationsLandAtTheShellPromptOfAnEditorsTerminalPane) {
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    pid_t pid = 0;
    ASSERT_NO_FATAL_FAILURE(openTerminalPane(kate(), pid));
    dictateThreeLinesAtThePrompt("kate");
}

// A busy editor answers the accessibility bus late: while the user dictates, it runs for 20 ms of
// every 420 ms, as on a machine under load, and its menus and the object with its keys are not
// read within the time a paste gives them. Its terminal pane (Kate's Konsole, Geany's VTE) takes
// three dictations in a row at its shell's prompt all the same, not the editor's Ctrl+V, with
// which bash quotes the user's next key, with the user's clipboard back after each.
TEST_F(PasteTargetsOnDesktop, ThreeDictationsLandAtTheShellPromptOfABusyEditorsTerminalPane) {
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    for (const PaneEditor& pane : {kate(), geany()}) {
        SCOPED_TRACE(pane.name.toStdString());
        pid_t pid = 0;
        ASSERT_NO_FATAL_FAILURE(openTerminalPane(pane, pid));
        QProcess load;
        load.start("sh", {"-c", QString("while kill -STOP %1; do sleep 0.4; kill -CONT %1; "
                                        "sleep 0.02; done")
                                    .arg(pid)});
        const auto idle = qScopeGuard([&] {
            load.kill();
            load.waitForFinished(3000);
            ::kill(pid, SIGCONT);
            editor.kill();
            editor.waitForFinished(3000);
        });
        ASSERT_NO_FATAL_FAILURE(dictateThreeLinesAtThePrompt(pane.name));
    }
}

// The layouts and options people type with. A key is a symbol in the user's layout and group: the
// paste keys type V where the layout has it, a spare key where it has none, never another key in
// V's place, and the user's group is the one they left.
class KeyboardLayoutsOnDesktop : public PasteTargetsOnDesktop {
protected:
    void TearDown() override {
        setLayout({"-layout", "us"});
        PasteTargetsOnDesktop::TearDown();
    }

    // Loads a layout and its options in place of the desktop's, as a user does with setxkbmap.
    static bool setLayout(const QStringList& arguments) {
        return QProcess::execute("setxkbmap", QStringList{"-option", ""} + arguments) == 0;
    }

    // An editor in front, read through the accessibility bus; its process, or 0.
    pid_t editorInFront(const QString& program) {
        return launchInFront(editor, "env", {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", program},
                             work.filePath(program + "-home"));
    }

    // xfce4-terminal at the prompt of a bash of its own; whether it got there.
    bool terminalAtPrompt(QProcess& app) {
        return startInFront(app, "xfce4-terminal",
                            QStringList{"--disable-server", "-x"} + shell("xfce4-terminal"),
                            "xfce4-terminal") &&
               waitUntil([&] { return QFileInfo::exists(ready("xfce4-terminal")); }, 15000);
    }

    // The shell's history: the lines it ran.
    QStringList linesRun() const {
        QFile file(history("xfce4-terminal"));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    // A dictation whose paste went out, and the user's copy back within two seconds of it.
    void dictateWithCopyBack() {
        ASSERT_TRUE(dictateAndPaste()) << tavrin.story();
        EXPECT_TRUE(waitUntil([] { return clipboardText() == usersCopy; }, backWithin))
            << "the clipboard holds: " << clipboardText().toStdString() << "\n"
            << tavrin.story();
    }
};

// On Dvorak, V is where QWERTY has the period and QWERTY's V types K: Ctrl+K deletes a line in
// a Qt editor and the command line in a shell. Three dictations each land before the user's
// words, which stay whole.
TEST_F(KeyboardLayoutsOnDesktop, OnDvorakTheWordsLandAndTheUsersLineIsKept) {
    ASSERT_TRUE(setLayout({"-layout", "us", "-variant", "dvorak"}));
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    const pid_t featherPad = editorInFront("featherpad");
    ASSERT_NE(featherPad, 0) << "FeatherPad never came to the front";
    XTestClient typist; // connected after the change, so it types on Dvorak
    const QString kept = "Keep this line intact.";
    typist.type(kept);
    ASSERT_TRUE(waitUntil([&] { return windowFieldText(featherPad).contains(kept); }, 10000))
        << windowFieldText(featherPad).toStdString();
    copyByUser();
    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE("FeatherPad, dictation " + std::to_string(dictation));
        typist.tap(typist.keycodeOf(XK_Home));
        dictateWithCopyBack();
        const auto text = [&] {
            return windowFieldText(featherPad);
        };
        EXPECT_TRUE(
            waitUntil([&] { return text().count(heard, Qt::CaseInsensitive) == dictation; }, 10000))
            << text().toStdString() << "\n"
            << tavrin.story();
        EXPECT_TRUE(text().contains(kept)) << text().toStdString();
    }

    QProcess terminal;
    ASSERT_TRUE(terminalAtPrompt(terminal)) << "xfce4-terminal never showed its prompt";
    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE("xfce4-terminal, dictation " + std::to_string(dictation));
        typist.type("echo keep this text");
        typist.key(typist.keycodeOf(XK_Control_L), true);
        typist.tap(typist.keycodeOf(XK_a));
        typist.key(typist.keycodeOf(XK_Control_L), false);
        dictateWithCopyBack();
        typist.tap(typist.keycodeOf(XK_Return));
        EXPECT_TRUE(waitUntil([&] { return linesHeard("xfce4-terminal") == dictation; }, 10000))
            << linesRun().join(" | ").toStdString() << "\n"
            << tavrin.story();
        EXPECT_TRUE(linesRun().value(dictation - 1).endsWith("echo keep this text"))
            << linesRun().join(" | ").toStdString();
    }
}

// With Ctrl+Shift toggling between two layouts, a terminal's Ctrl+Shift+V pressed as keys flips
// the group and reaches bash as Ctrl+V. Three dictations land at the prompt, the group the user
// had is theirs after each, the Russian one too.
TEST_F(KeyboardLayoutsOnDesktop, AGroupToggledByCtrlShiftStaysAsTheUserLeftIt) {
    ASSERT_TRUE(setLayout({"-layout", "us,ru", "-option", "grp:ctrl_shift_toggle"}));
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    QProcess terminal;
    ASSERT_TRUE(terminalAtPrompt(terminal)) << "xfce4-terminal never showed its prompt";
    XTestClient typist;
    copyByUser();
    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE("dictation " + std::to_string(dictation));
        // The last one with the Russian group in use.
        const int group = dictation == 3 ? 1 : 0;
        if (group != typist.group()) {
            typist.key(typist.keycodeOf(XK_Control_L), true);
            typist.tap(typist.keycodeOf(XK_Shift_L));
            typist.key(typist.keycodeOf(XK_Control_L), false);
        }
        ASSERT_TRUE(waitUntil([&] { return typist.group() == group; }, 5000));
        dictateWithCopyBack();
        EXPECT_EQ(typist.group(), group) << "the paste switched the user's layout";
        typist.tap(typist.keycodeOf(XK_Return));
        EXPECT_TRUE(waitUntil([&] { return linesHeard("xfce4-terminal") == dictation; }, 10000))
            << linesRun().join(" | ").toStdString() << "\n"
            << tavrin.story();
    }
}

// A layout with no Latin letters has no key for V: a spare key is given the letter for the paste,
// and nothing but the words lands, in an editor and at a shell's prompt.
TEST_F(KeyboardLayoutsOnDesktop, OnALayoutWithoutLatinLettersOnlyTheWordsLand) {
    ASSERT_TRUE(setLayout({"-layout", "ru"}));
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    const pid_t mousepad = editorInFront("mousepad");
    ASSERT_NE(mousepad, 0) << "Mousepad never came to the front";
    copyByUser();
    const QRegularExpression cyrillic("\\p{Cyrillic}");
    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE("Mousepad, dictation " + std::to_string(dictation));
        dictateWithCopyBack();
        const auto text = [&] {
            return windowFieldText(mousepad);
        };
        EXPECT_TRUE(
            waitUntil([&] { return text().count(heard, Qt::CaseInsensitive) == dictation; }, 10000))
            << text().toStdString() << "\n"
            << tavrin.story();
        EXPECT_FALSE(text().contains(cyrillic)) << text().toStdString();
    }

    QProcess terminal;
    ASSERT_TRUE(terminalAtPrompt(terminal)) << "xfce4-terminal never showed its prompt";
    XTestClient typist;
    for (int dictation = 1; dictation <= 3; ++dictation) {
        SCOPED_TRACE("xfce4-terminal, dictation " + std::to_string(dictation));
        dictateWithCopyBack();
        typist.tap(typist.keycodeOf(XK_Return));
        EXPECT_TRUE(waitUntil([&] { return linesHeard("xfce4-terminal") == dictation; }, 10000))
            << linesRun().join(" | ").toStdString() << "\n"
            << tavrin.story();
        EXPECT_FALSE(linesRun().join(' ').contains(cyrillic))
            << linesRun().join(" | ").toStdString();
    }
}

// With Compose on Right Ctrl, the talk key is the Compose key: held to dictate, it must leave no
// sequence open in the application in front, which would take the paste keys into it (a Qt
// editor pastes nothing) and make "oe" typed after the dictation "œ".
TEST_F(KeyboardLayoutsOnDesktop, AComposeTalkKeyLeavesNoSequenceOpen) {
    ASSERT_TRUE(setLayout({"-layout", "us", "-option", "compose:rctrl"}));
    ASSERT_TRUE(startTavrin()) << tavrin.story();
    const pid_t featherPad = editorInFront("featherpad");
    ASSERT_NE(featherPad, 0) << "FeatherPad never came to the front";
    copyByUser();
    dictateWithCopyBack();
    const auto text = [&] {
        return windowFieldText(featherPad);
    };
    ASSERT_TRUE(waitUntil([&] { return text().contains(heard, Qt::CaseInsensitive); }, 10000))
        << text().toStdString() << "\n"
        << tavrin.story();
    XTestClient typist;
    typist.type(" oe");
    EXPECT_TRUE(waitUntil([&] { return text().endsWith(" oe"); }, 5000)) << text().toStdString();
}

} // namespace

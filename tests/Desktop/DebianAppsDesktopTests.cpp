#include "App/ProgramServices.h"
#include "DesktopSupport.h"
#include "Dictation/AppContext.h"
#include "Platform/Clipboard.h"
#include "Platform/Workspace.h"
#include "QtPrinters.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// What pocketsphinx hears of the sentence flite speaks.
const QString heard = "call me when you get";
const QString usersCopy = "the user's own copy";
constexpr unsigned returnKeycode = 36;

// Applications from Debian that no table of Tavrin's names, or that paste their own way, used as
// a person uses them: started as they come, spoken to and typed at.
class DebianAppsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    void TearDown() override {
        setClipboard(nullptr);
        setWorkspace(nullptr);
        SpokenSentenceOnDesktop::TearDown();
    }

    // A file the shell of a terminal writes its lines to as it runs them, and a file it makes
    // once it shows its prompt.
    QString history(const QString& terminal) const { return work.filePath(terminal + ".history"); }
    QString ready(const QString& terminal) const { return work.filePath(terminal + ".ready"); }

    // The rc file of an interactive bash that writes each line it runs to its history at once.
    QString shellSettings(const QString& terminal) const {
        const QString path = work.filePath(terminal + ".bashrc");
        QFile rc(path);
        if (rc.open(QIODevice::WriteOnly))
            rc.write(("PS1='$ '\nHISTFILE='" + history(terminal) +
                      "'\nPROMPT_COMMAND='history -a'\n: > '" + ready(terminal) + "'\n")
                         .toUtf8());
        return path;
    }

    QString historyText(const QString& terminal) const {
        QFile file(history(terminal));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// LXTerminal and Terminator are known only by their desktop entries' TerminalEmulator category and
// paste with Ctrl+Shift+V; a default xterm pastes the primary selection with Shift+Insert. The
// dictation stands at the shell's prompt, where the user's Return runs it, and the user's
// clipboard comes back, and their primary selection, which held nothing, holds nothing again.
TEST_F(DebianAppsOnDesktop, ADictationLandsAtTheShellPromptOfEachTerminal) {
    for (const char* unnamed : {"lxterminal", "terminator"})
        ASSERT_EQ(AppContext::category(QString(unnamed), std::nullopt, std::nullopt, {}),
                  AppCategory::other)
            << unnamed << " is named by a table: it would not show the category at work";
    RunningApp tavrin;
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 60000))
        << tavrin.story();
    ASSERT_FALSE(somethingSelected());

    struct Terminal {
        QString name;
        QString program;
        QStringList arguments; // before the shell's command
    };
    const Terminal terminals[] = {
        {"lxterminal", "lxterminal", {"--no-remote", "-e"}},
        {"terminator", "terminator", {"--no-dbus", "-x"}},
        {"xterm", "xterm", {"-e"}},
    };
    for (const Terminal& terminal : terminals) {
        SCOPED_TRACE(terminal.name.toStdString());
        const QStringList shell{"bash", "--rcfile", shellSettings(terminal.name), "-i"};
        QProcess app;
        ASSERT_NE(launchInFront(app, terminal.program, terminal.arguments + shell,
                                work.filePath(terminal.name + "-home")),
                  0)
            << "never came to the front";
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(ready(terminal.name)); }, 15000))
            << "the shell never showed its prompt";
        auto& board = clipboard();
        board.clearContents();
        board.setString(usersCopy, ClipboardType::string);
        const int pastes = tavrin.logCount("paste sent #");

        ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
        ASSERT_TRUE(waitUntil([&] { return tavrin.logCount("paste sent #") > pastes; }, 30000))
            << tavrin.story();
        // Back once the terminal has read the text.
        EXPECT_TRUE(waitUntil([] { return clipboardText() == usersCopy; }, 8000))
            << "the clipboard holds: " << clipboardText().toStdString();
        keyboard.tap(returnKeycode);
        EXPECT_TRUE(waitUntil(
            [&] { return historyText(terminal.name).contains(heard, Qt::CaseInsensitive); }, 10000))
            << "the shell ran: " << historyText(terminal.name).toStdString() << "\n"
            << tavrin.story();
        EXPECT_FALSE(somethingSelected());
        app.kill();
        app.waitForFinished(3000);
    }
}

// LibreOffice Writer is named by no table; its desktop entry files it under word processors.
TEST_F(DebianAppsOnDesktop, LibreOfficeWriterIsADocumentsApp) {
    ASSERT_EQ(AppContext::category(QString("libreoffice-writer"), QString("LibreOffice Writer"),
                                   std::nullopt, {}),
              AppCategory::other)
        << "LibreOffice Writer is named by a table: it would not show the category at work";
    // The launcher hands over to the office process, whose window comes to the front.
    ASSERT_NE(startWithHome(editor, "lowriter", {"--norestore", "--nologo"},
                            work.filePath("writer-home")),
              0);
    DictationTarget target;
    EXPECT_TRUE(waitUntil(
        [&] {
            target = AppContext::capture(ProgramServices::target(), {});
            return target.bundleID == QStringLiteral("libreoffice-writer");
        },
        120000))
        << "in front: " << target.bundleID.value_or("nothing").toStdString();
    EXPECT_EQ(target.category, AppCategory::documents);
    if (target.pid)
        ::kill(*target.pid, SIGKILL);
}

} // namespace

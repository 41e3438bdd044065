#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <memory>

namespace {

using namespace Platform;
using namespace DesktopSupport;

const QString usersCopy = "the user's own copy";
constexpr unsigned backSpaceKeycode = 22, controlKeycode = 37, sKeycode = 39, returnKeycode = 36,
                   escapeKeycode = 9, tabKeycode = 23, shiftKeycode = 50, f2Keycode = 68,
                   lKeycode = 46, aKeycode = 38, cKeycode = 54;

// As little of a chat server as lets Pidgin talk to someone: it welcomes whoever logs in, has
// "friend" greet them, so that Pidgin opens a conversation, and keeps what is sent to "friend".
class ChatServer {
public:
    ChatServer() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* client = server.nextPendingConnection())
                QObject::connect(client, &QTcpSocket::readyRead, [this, client] { read(*client); });
        });
    }

    quint16 port() const { return server.serverPort(); }
    bool greeted = false;
    QStringList sentToFriend;

private:
    void read(QTcpSocket& client) {
        while (client.canReadLine()) {
            const QString line = QString::fromUtf8(client.readLine()).trimmed();
            const QString command = line.section(' ', 0, 0).toUpper();
            if (command == "USER") {
                client.write(":chat 001 tester :Welcome\r\n:chat 376 tester :End of MOTD\r\n"
                             ":friend!friend@chat PRIVMSG tester :hello\r\n");
                greeted = true;
            } else if (command == "PING") {
                client.write((":chat PONG chat " + line.section(' ', 1) + "\r\n").toUtf8());
            } else if (line.startsWith("PRIVMSG friend :")) {
                sentToFriend << line.section(':', 1);
            }
        }
    }

    QTcpServer server;
};

// Dictations into real editors, with a comma typed by hand before the last: what the user typed
// is read before the caret, or told by the keys, and the dictation joins it as a person writes.
// One Tavrin serves the suite.
class JoinsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    static void TearDownTestSuite() { shared.reset(); }

    void TearDown() override {
        setClipboard(nullptr);
        setWorkspace(nullptr);
        SpokenSentenceOnDesktop::TearDown();
    }

    RunningApp* tavrin() { return readyTavrin(shared); }

    void pressWithControl(unsigned keycode) {
        keyboard.key(controlKeycode, true);
        keyboard.tap(keycode);
        keyboard.key(controlKeycode, false);
    }

    // What the document holds once the user saved it with Ctrl+S.
    QString saved(const QString& path) {
        QFile::remove(path);
        pressWithControl(sKeycode);
        QString text;
        paceUntil(
            [&] {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) &&
                       !(text = QString::fromUtf8(file.readAll())).isEmpty();
            },
            10000);
        return text;
    }

    // One dictation pasted, and the user's copy back on the clipboard after it. An application
    // `busy` across the press is stopped just before it and goes on once Tavrin has made the
    // words ready to paste, without what stands before the caret or with it, in time to take them.
    bool dictateOnce(const RunningApp& app, std::optional<pid_t> busy = std::nullopt) {
        clipboard().clearContents();
        clipboard().setString(usersCopy, ClipboardType::string);
        const int pastes = app.logCount("paste sent #");
        const QString ready = "dictation: ai polish";
        const int readied = app.logCount(ready);
        if (busy)
            ::kill(*busy, SIGSTOP);
        const bool spoken = dictate(app, keyboard, clip) &&
                            (!busy || waitUntil([&] { return app.logCount(ready) > readied; }));
        if (busy)
            ::kill(*busy, SIGCONT);
        return spoken && waitUntil([&] { return app.logCount("paste sent #") > pastes; }, 30000) &&
               clipboardBecomes(usersCopy, 8000);
    }

    // Dictate, dictate, type a comma in place of the closing period, dictate: the third joins
    // the comma without a capital, after a space, each time; in the last run, with the
    // application `busy` across its press, as well.
    void noCapitalAfterATypedComma(const RunningApp& app, const std::function<QString()>& written,
                                   int runs, pid_t busy) {
        for (int run = 1; run <= runs; ++run) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(dictateOnce(app)) << app.story();
            ASSERT_TRUE(dictateOnce(app)) << app.story();
            keyboard.tap(backSpaceKeycode);
            keyboard.type(",");
            // A person types the comma before pressing the talk key: it is in the field first.
            paceUntil([&] { return focusedValue().endsWith(","); });
            ASSERT_TRUE(dictateOnce(app, run == runs ? std::optional(busy) : std::nullopt))
                << app.story();
            const QString text = written();
            const qsizetype comma = text.lastIndexOf(',');
            ASSERT_GE(comma, 0) << text.toStdString() << app.story();
            const QString after = text.mid(comma + 1);
            ASSERT_GE(after.size(), 2) << text.toStdString();
            EXPECT_EQ(after[0], u' ') << text.toStdString();
            EXPECT_TRUE(after[1].isLower()) << text.toStdString() << app.story();
            // The next run starts on a line of its own.
            keyboard.tap(returnKeycode);
        }
    }

    static inline std::unique_ptr<RunningApp> shared;
};

// GNOME Text Editor, on GTK 4.
TEST_F(JoinsOnDesktop, NoCapitalFollowsACommaTypedInGnomeTextEditor) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const QString document = work.filePath("notes.txt");
    QFile(document).open(QIODevice::WriteOnly);
    const pid_t pid = launchInFront(editor, "gnome-text-editor", {"--standalone", document},
                                    work.filePath("text-editor-home"));
    ASSERT_NE(pid, 0) << "GNOME Text Editor never came to the front";
    noCapitalAfterATypedComma(
        *app, [&] { return saved(document); }, 3, pid);
}

// LibreOffice Impress, in the title of its first slide.
TEST_F(JoinsOnDesktop, NoCapitalFollowsACommaTypedInImpress) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const auto office =
        openOffice(editor, "loimpress", "LibreOffice Impress", work.filePath("impress-home"));
    ASSERT_TRUE(office);
    const auto killOffice = qScopeGuard([&] { ::kill(*office, SIGKILL); });
    // Esc closes the choice of templates; Tab takes the title, Return edits it: its paragraph
    // holds nothing then, in place of the placeholder's words.
    ASSERT_TRUE(waitUntil(
        [&] {
            keyboard.tap(escapeKeycode);
            keyboard.tap(tabKeycode);
            keyboard.tap(returnKeycode);
            return waitUntil(
                [] { return focusedRole() == "paragraph" && focusedValue().isEmpty(); }, 3000);
        },
        60000))
        << "the keys are in: " << focusedRole().toStdString() << " holding "
        << focusedValue().toStdString();
    noCapitalAfterATypedComma(*app, focusedValue, 3, *office);
}

// kakoune's i enters its insert mode and types nothing: the terminal's text, which the bus reads,
// says so, and the first dictation into the empty buffer starts with its first word, not a blank.
TEST_F(JoinsOnDesktop, NoBlankStartsAFirstDictationAfterAKeyThatTypedNothing) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    // kakoune writes its buffer to the file each time it waits for keys in insert mode.
    const QString document = work.filePath("notes.txt");
    const pid_t pid = launchInFront(
        editor, "xfce4-terminal",
        {"--disable-server", "-x", "kak", "-n", "-e", "hook global InsertIdle .* write", document},
        work.filePath("kakoune-home"));
    ASSERT_NE(pid, 0) << "kakoune's terminal never came to the front";
    ASSERT_TRUE(waitUntil([] { return focusedRole() == "terminal"; }, 8000));
    keyboard.type("i");
    // A person sees the mode's name on the status line before speaking.
    ASSERT_TRUE(waitUntil([] { return focusedValue().contains("insert"); }, 8000))
        << focusedValue().toStdString();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    QString written;
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile file(document);
            return file.open(QIODevice::ReadOnly) &&
                   (written = QString::fromUtf8(file.readAll())).contains("when you");
        },
        10000))
        << "the buffer holds: " << written.toStdString() << app->story();
    EXPECT_FALSE(written.startsWith(u' ')) << written.toStdString() << app->story();
}

// Pidgin's message field, which the accessibility bus cannot read: two dictations in its style,
// which drops the closing period, run on as one sentence, and a comma typed before the third is
// not followed by a capital.
TEST_F(JoinsOnDesktop, NoCapitalFollowsADictationOrATypedCommaInPidgin) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    ChatServer chat;
    const QString home = work.filePath("pidgin-home");
    QDir().mkpath(home + "/.purple");
    QFile accounts(home + "/.purple/accounts.xml");
    ASSERT_TRUE(accounts.open(QIODevice::WriteOnly));
    accounts.write(QString("<?xml version='1.0' encoding='UTF-8' ?><account version='1.0'>"
                           "<account><protocol>prpl-irc</protocol><name>tester@127.0.0.1</name>"
                           "<settings><setting name='port' type='int'>%1</setting></settings>"
                           "<settings ui='gtk-gaim'><setting name='auto-login' type='bool'>1"
                           "</setting></settings></account></account>")
                       .arg(chat.port())
                       .toUtf8());
    accounts.close();
    ASSERT_NE(startWithHome(editor, "pidgin", {}, home), 0);
    ASSERT_TRUE(waitUntil([&] { return chat.greeted; }, 30000)) << "Pidgin never logged in";
    // The person clicks the conversation the greeting opened, its message field taking the keys.
    ASSERT_TRUE(waitUntil(
        [] {
            QProcess::execute("xdotool", {"search", "--name", "^friend$", "windowactivate"});
            return workspace().frontmostWindowTitle() == "friend";
        },
        15000))
        << "in front: " << workspace().frontmostWindowTitle().value_or("nothing").toStdString();

    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    keyboard.type(",");
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    keyboard.tap(returnKeycode);
    ASSERT_TRUE(waitUntil([&] { return !chat.sentToFriend.isEmpty(); }, 10000));
    const QString sent = chat.sentToFriend.front();
    const qsizetype comma = sent.indexOf(',');
    ASSERT_GT(comma, 0) << sent.toStdString();
    EXPECT_TRUE(sent[0].isUpper()) << sent.toStdString();
    EXPECT_EQ(sent.mid(1), sent.mid(1).toLower()) << sent.toStdString() << app->story();
    EXPECT_EQ(sent.mid(comma, 2), ", ") << sent.toStdString();
    EXPECT_FALSE(sent.contains("  ")) << sent.toStdString();
}

// AbiWord draws its page itself, which the bus cannot read, and pastes through its Edit menu's
// Paste, which leaves nothing on the bus marked focused: three dictations into a new document, a
// comma typed by hand before the third, are joined by blanks, with no capital after the comma.
TEST_F(JoinsOnDesktop, ThreeDictationsJoinInAbiWord) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    ASSERT_NE(launchInFront(editor, "abiword", {}, work.filePath("abiword-home")), 0)
        << "AbiWord never came to the front";
    ASSERT_TRUE(waitUntil([] { return focusedRole() == "drawing area"; }, 30000))
        << "the keys are in: " << focusedRole().toStdString();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    keyboard.tap(backSpaceKeycode);
    // AbiWord drops a key that follows BackSpace at once, as no person types.
    pause(300);
    keyboard.type(",");
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    // What the document holds, copied whole.
    pressWithControl(aKeycode);
    pressWithControl(cKeycode);
    QString text;
    // Each dictation a sentence of its own, whatever words were heard.
    EXPECT_TRUE(waitUntil(
        [&] {
            return QRegularExpression("^P[^.,]+\\. P[^.,]+, p[^.,]+\\.$")
                .match(text = clipboardText().trimmed())
                .hasMatch();
        },
        10000))
        << text.toStdString() << app->story();
}

// A LibreOffice Calc cell that is not being edited takes each paste in place of what it held:
// the second dictation into it starts without a blank, as the first did.
TEST_F(JoinsOnDesktop, ACellNotBeingEditedTakesTheWordsWithoutABlankBefore) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const auto office =
        openOffice(editor, "localc", "LibreOffice Calc", work.filePath("calc-home"));
    ASSERT_TRUE(office);
    const auto killOffice = qScopeGuard([&] { ::kill(*office, SIGKILL); });
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    // Shift+Ctrl+F2 shows the cell's text in the formula bar.
    keyboard.key(controlKeycode, true);
    keyboard.key(shiftKeycode, true);
    keyboard.tap(f2Keycode);
    keyboard.key(shiftKeycode, false);
    keyboard.key(controlKeycode, false);
    QString cell;
    ASSERT_TRUE(waitUntil([&] { return (cell = focusedValue()).contains("home"); }, 10000))
        << "the cell holds: " << cell.toStdString();
    EXPECT_TRUE(cell.startsWith("P")) << cell.toStdString() << app->story();
}

// Chromium's address bar drops a blank that starts a paste: two dictations into it are joined by
// a blank all the same.
TEST_F(JoinsOnDesktop, AnAddressBarKeepsTheBlankBetweenTwoDictations) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    ASSERT_NE(launchInFront(editor, "chromium",
                            ownChromium(work.filePath("chromium-profile")) << "about:blank",
                            work.filePath("browser-home")),
              0);
    // Ctrl+L takes the address bar, once the browser's window answers keys.
    ASSERT_TRUE(waitUntil(
        [&] {
            pressWithControl(lKeycode);
            return waitUntil([] { return focusedRole() == "AXTextField"; }, 3000);
        },
        30000))
        << "the keys are in: " << focusedRole().toStdString();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    // Each dictation is a sentence of its own, whatever words were heard.
    QString bar;
    ASSERT_TRUE(waitUntil([&] { return (bar = focusedValue()).count('.') == 2; }, 10000))
        << "the address bar holds: " << bar.toStdString() << app->story();
    const QString second = bar.mid(bar.indexOf('.') + 1);
    ASSERT_GE(second.size(), 2) << bar.toStdString();
    EXPECT_EQ(second[0], u' ') << bar.toStdString();
    EXPECT_TRUE(second[1].isLetter()) << bar.toStdString();
}

} // namespace

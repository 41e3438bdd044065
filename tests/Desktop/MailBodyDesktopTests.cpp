#include "App/ProgramServices.h"
#include "DesktopSupport.h"
#include "Dictation/Paster.h"
#include "Platform/Clipboard.h"
#include "Platform/Linux/ProcFsProcesses.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"
#include "Platform/Workspace.h"
#include "QtPrinters.h"
#include "RealServices.h"
#include "TestFiles.h"
#include "XTestClient.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace Platform;
using namespace DesktopSupport;

const QString usersCopy = "the user's own clipboard";

// A Thunderbird profile with one mail account that never goes on line, so that the program opens
// its message window at once instead of asking for an account.
const QByteArray offlineProfile = R"(user_pref("mail.provider.suppress_dialog_on_startup", true);
user_pref("mail.shell.checkDefaultClient", false);
user_pref("mailnews.start_page.enabled", false);
user_pref("offline.startup_state", 2);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("mail.spellcheck.inline", false);
user_pref("mail.accountmanager.accounts", "account1,account2");
user_pref("mail.accountmanager.defaultaccount", "account1");
user_pref("mail.accountmanager.localfoldersserver", "server2");
user_pref("mail.account.account1.server", "server1");
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.account.account2.server", "server2");
user_pref("mail.server.server1.type", "pop3");
user_pref("mail.server.server1.hostname", "127.0.0.1");
user_pref("mail.server.server1.userName", "tester");
user_pref("mail.server.server1.login_at_startup", false);
user_pref("mail.server.server2.type", "none");
user_pref("mail.server.server2.hostname", "Local Folders");
user_pref("mail.server.server2.userName", "nobody");
user_pref("mail.identity.id1.fullName", "Tester");
user_pref("mail.identity.id1.useremail", "tester@example.invalid");
user_pref("mail.identity.id1.valid", true);
user_pref("mail.identity.id1.compose_html", true);
user_pref("mail.identity.id1.smtpServer", "smtp1");
user_pref("mail.smtpservers", "smtp1");
user_pref("mail.smtpserver.smtp1.hostname", "127.0.0.1");
)";

// A mail program's message body, a rich editor: the object with the keys is the body's document,
// whose own text is one object character for each paragraph it holds. Tavrin's delivery on the
// real Linux services, with a real clock.
class MailBodyOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        switchOnAssistiveTechnologies();
        services.emplace();
        setProcesses(std::make_unique<Linux::ProcFsProcesses>());
        paster = std::make_unique<Paster>(ProgramServices::paste());
    }
    void TearDown() override {
        if (paster)
            paster->restoreNow();
        paster.reset();
        if (mail.state() != QProcess::NotRunning) {
            mail.kill();
            mail.waitForFinished(5000);
        }
        setProcesses(nullptr);
        services.reset();
    }

    // Thunderbird's window for a new message in front, its body clicked into as a person does;
    // whether the body came to have the keys.
    bool writeMessage() {
        const QString profile = home.filePath("profile");
        writeTestFile(profile + "/user.js", offlineProfile);
        if (startWithHome(mail, "thunderbird", {"--no-remote", "--profile", profile, "-compose"},
                          home.filePath("mail-home")) == 0)
            return false;
        if (!waitUntil(
                [] {
                    return workspace().frontmostWindowTitle().value_or(QString()).startsWith(
                        "Write:");
                },
                60000))
            return false;
        // The body fills the lower part of the window.
        QProcess geometry;
        geometry.start("xdotool", {"getactivewindow", "getwindowgeometry", "--shell"});
        geometry.waitForFinished(5000);
        const QString shell = QString::fromLatin1(geometry.readAllStandardOutput());
        const auto value = [&](const char* name) {
            return QRegularExpression(QString("^%1=(\\d+)$").arg(name),
                                      QRegularExpression::MultilineOption)
                .match(shell)
                .captured(1)
                .toInt();
        };
        XTestClient mouse;
        return waitUntil(
            [&] {
                mouse.click(value("X") + value("WIDTH") / 2,
                            value("Y") + value("HEIGHT") - value("HEIGHT") / 5);
                return waitUntil([] { return focusedRole() == "document web"; }, 1000);
            },
            20000);
    }

    void copyByUser(const QString& text) {
        auto& board = clipboard();
        board.clearContents();
        board.setString(text, ClipboardType::string);
    }

    static QStringList logged() {
        Log::flush();
        QFile file(Log::url());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n')
                                              : QStringList();
    }
    static std::string logTail() { return logged().mid(-6).join('\n').toStdString(); }

    QTemporaryDir home;
    QProcess mail;
    std::unique_ptr<Paster> paster;
    std::optional<RealServices> services;
};

// Three dictations into the body of a new message each land once, nothing says a paste was not
// taken, and the user's copy is back on the clipboard after each.
TEST_F(MailBodyOnDesktop, ThreeDictationsIntoAMessageBodyLandWithTheUsersCopyBack) {
    ASSERT_TRUE(writeMessage()) << "Thunderbird's message body never had the keys";
    copyByUser(usersCopy);
    QString expected;
    for (const QString& words :
         {QString("Dear Ann."), QString(" The train is late."), QString(" See you at ten.")}) {
        SCOPED_TRACE(words.toStdString());
        expected += words;
        EXPECT_EQ(finished(paster->deliver(words, true)), Paster::Delivery::sent) << logTail();
        EXPECT_TRUE(waitUntil([&] { return focusedValue() == expected; }))
            << "the body holds: " << focusedValue().toStdString();
        EXPECT_TRUE(clipboardBecomes(usersCopy, 5000))
            << "the clipboard holds: " << clipboardText().toStdString() << "\n"
            << logTail();
    }
    EXPECT_TRUE(logged().filter(" not taken: ").isEmpty()) << logTail();
}

} // namespace

/*
 * Checks what a bug report contains and how it travels: its address, the preview people read, the
 * details gathered about the app and the computer, the excerpt of the log and the upload. The
 * first tests pass strings or temporary files straight to BugReportPayload. The two fixtures
 * install a simulated application, whose info table supplies the version and the report address.
 * Uploads go to a local ReportServer, and the test runs the event loop until the completion
 * callback has fired. The shared preferences and connection settings outlive a test, so the
 * fixtures save them and put them back.
 */
#include "Feedback/BugReportPayload.h"
#include "Install.h"
#include "Model/Preferences.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/Log.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimSystemControl.h"
#include "QtPrinters.h"
#include "ReportServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace KeyCode = Platform::KeyCode;

using BugReportPayload::Details;
using BugReportPayload::Failure;

// A report address is where reports go, as it stands; without a valid one they go to the
// product site's "api/report".
TEST(BugReportPayload, EndpointIsTheReportAddressElseTheSitesReportPath) {
    // An address needs a host to be valid, so a bare scheme falls back just as an empty string or
    // plain words do. An address without a path gets none added. Plain http passes here, because
    // it is refused later, at sending.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "https://tavrin.invalid/api/report"},
        {"https://reports.example.org/api/report", "https://reports.example.org/api/report"},
        {"https://reports.example.org/base/submit", "https://reports.example.org/base/submit"},
        {"https://reports.example.org", "https://reports.example.org"},
        {"http://plain.example.org:8080/api/report", "http://plain.example.org:8080/api/report"},
        {"", "https://tavrin.invalid/api/report"},
        {"not an address", "https://tavrin.invalid/api/report"},
        {"https://", "https://tavrin.invalid/api/report"},
    };
    for (const auto& [base, expected] : cases)
        EXPECT_EQ(BugReportPayload::endpoint(base).toString(), expected)
            << base.value_or("none").toStdString();
}

TEST(BugReportPayload, PreviewShowsExactlyWhatIsSent) {
    // Details are kept sorted by key, whatever order they are written in here. The preview follows
    // that order but moves the log from its place after "hotkey" to the end, under a heading of
    // its own.
    const Details details{{"app", "Tavrin 1.0 (abc)"},
                          {"writing", "AI polish on"},
                          {"mac", "Model"},
                          {"macOS", "Debian"},
                          {"hotkey", "K"},
                          {"pill", "glass"},
                          {"log", "one\ntwo\n"}};
    // Each detail under the label people read, in the order of its key.
    EXPECT_EQ(BugReportPayload::preview("It broke.", " me@example.org ", details),
              "It broke.\n\nReply to:  me@example.org \n\nApp: Tavrin 1.0 (abc)\nTalk key: K\n"
              "Computer: Model\nSystem: Debian\nPill: glass\nWriting: AI polish on\n\n"
              "Recent log:\none\ntwo\n");
    // An empty note, an empty address and absent details each leave a bracketed remark, so the
    // reader sees that the part is empty.
    EXPECT_EQ(BugReportPayload::preview("", "", std::nullopt),
              "(your note)\n\nReply to: (no email)\n\n(No technical details.)");
    Details withoutLog = details;
    // Without a log its heading goes too, unlike the other parts, which leave a remark.
    withoutLog.erase("log");
    EXPECT_FALSE(BugReportPayload::preview("x", "", withoutLog).contains("Recent log:"));
}

TEST(BugReportPayload, SystemIsTheDistributionsPrettyNameAndTheKernelRelease) {
    // The value is read as a shell would read it: double or single quotes come off and a backslash
    // gives the character after it. NAME is not used as a substitute, an empty name counts as
    // none, and an empty kernel release drops the ", kernel" part as well.
    const std::tuple<QString, QString, QString> cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"},
        {"PRETTY_NAME='Fedora Linux 40 (Workstation Edition)'\n", "6.8.5",
         "Fedora Linux 40 (Workstation Edition), kernel 6.8.5"},
        {"PRETTY_NAME=Arch\\ Linux\n", "6.9.1-arch1", "Arch Linux, kernel 6.9.1-arch1"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "6.1", "Say \"hi\", kernel 6.1"},
        // os-release's own default when there is no name to read.
        {"NAME=Debian\n", "6.1", "Linux, kernel 6.1"},
        {"", "6.1", "Linux, kernel 6.1"},
        {"PRETTY_NAME=\"\"\n", "", "Linux"},
    };
    for (const auto& [osRelease, kernel, expected] : cases)
        EXPECT_EQ(BugReportPayload::systemName(osRelease, kernel), expected)
            << osRelease.toStdString();
}

TEST(BugReportPayload, RecentLogKeepsTheLast150Pieces) {
    QTemporaryDir folder;
    const auto logOf = [&](int lines) {
        QByteArray text;
        for (int i = 1; i <= lines; ++i)
            text += "entry " + QByteArray::number(i) + "\n";
        const QString path = folder.filePath(QString::number(lines) + ".log");
        // The file is flushed and closed when it goes out of scope at the end of the lambda, so
        // the text is on disk before recentLog opens it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    };
    const QString ten = BugReportPayload::recentLog(logOf(10));
    EXPECT_TRUE(ten.startsWith("entry 1\n"));
    EXPECT_TRUE(ten.endsWith("entry 10\n"));

    // The text ends in a line break, so splitting 1000 entries gives 1001 pieces, the last one
    // empty. Keeping 150 of them drops 851 and leaves entries 852 to 1000, which are 149 entries
    // and 149 line breaks.
    const QString thousand = BugReportPayload::recentLog(logOf(1000));
    EXPECT_TRUE(thousand.startsWith("entry 852\n")) << "the last 149 entries";
    EXPECT_TRUE(thousand.endsWith("entry 1000\n"));
    EXPECT_EQ(thousand.count('\n'), 149);

    EXPECT_EQ(BugReportPayload::recentLog(folder.filePath("missing.log")), "(no log)");
    const QString broken = folder.filePath("broken.log");
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    // These two bytes cannot occur in UTF-8. They cost the whole log and not just their own line:
    // the readable first line is not reported either.
    file.write("fine\n\xff\xfe not text\n");
    // Closed by hand, since the object stays in scope while recentLog reads the file and the text
    // might still be in its buffer.
    file.close();
    EXPECT_EQ(BugReportPayload::recentLog(broken), "(no log)");
}

// A report carries the log and nothing else: what stands at the log's place and is no regular
// file of its own, a link that may lead to any file of the user's or a named pipe that would
// hold the window until something writes into it, is read as no log.
TEST(BugReportPayload, RecentLogReadsTheLogsOwnFileAlone) {
    QTemporaryDir folder;
    const QString secret = folder.filePath("secret.txt");
    QFile file(secret);
    file.open(QIODevice::WriteOnly);
    file.write("the user's own words\n");
    file.close();
    const QString link = folder.filePath("link.log");
    QFile::link(secret, link);
    const QString pipe = folder.filePath("pipe.log");
    ::mkfifo(QFile::encodeName(pipe).constData(), 0600);
    // The folder itself serves as a third thing that is no regular file. Should the pipe ever be
    // opened in the ordinary blocking way, this test would hang and not fail, because such an open
    // waits for a writer.
    for (const QString& path : {link, pipe, folder.path()})
        EXPECT_EQ(BugReportPayload::recentLog(path), "(no log)") << path.toStdString();
}

// The preferences are one shared object, so a change made by a test would last beyond it. The
// constant members copy the current values while the fixture is constructed, before a test can
// touch them, and TearDown writes them back.
class DetailsTest : public ::testing::Test {
protected:
    Platform::Sim::SimApplication* app = nullptr;
    // Must stay above the saved values: members are initialised in the order of their declaration,
    // and those below read through this reference.
    Preferences& prefs = Preferences::shared();
    const PillFinish finish = prefs.pillFinish();
    const PillColor color = prefs.pillColor();
    const PillEffects effects = prefs.pillEffects();
    const bool polish = prefs.aiPolish();
    const Hotkey hotkey = prefs.hotkey();

    void SetUp() override {
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        app->info["CFBundleShortVersionString"] = "1.4";
        app->info["CFBundleVersion"] = "a1b2c3d";
        // The starting point is a system without a language model, where AI polish counts as off
        // whatever the preference says. A test that wants it on installs another model.
        install<Platform::Linux::UnavailableLanguageModel>(Platform::setLanguageModel);
    }
    void TearDown() override {
        prefs.setPillFinish(finish);
        prefs.setPillColor(color);
        prefs.setPillEffects(effects);
        prefs.setAiPolish(polish);
        prefs.setHotkey(hotkey);
        Platform::setLanguageModel(nullptr);
        Platform::setApplication(nullptr);
    }
};

TEST_F(DetailsTest, DetailsNameVersionSystemSettingsAndLog) {
    prefs.setPillFinish(PillFinish::solid);
    prefs.setPillColor(PillColor::ocean);
    // The effects are given in another order than the report prints them, so the text must not
    // depend on how they were chosen.
    prefs.setPillEffects({PillEffect::pixels, PillEffect::comet, PillEffect::equalizer});
    prefs.setAiPolish(false);
    // Written before the details are gathered, so that the log has a known line to look for.
    Log::info("details test line");
    const Details details = BugReportPayload::details();
    QStringList keys;
    for (const auto& [key, value] : details)
        keys << key;
    EXPECT_EQ(keys, (QStringList{"app", "hotkey", "log", "mac", "macOS", "pill", "writing"}));
    EXPECT_EQ(details.at("app"), "Tavrin 1.4 (a1b2c3d)");
    EXPECT_EQ(details.at("pill"), "solid, ocean, inside: comet+equalizer+pixels");
    // This test leaves the screen words preference alone, so the expected text is built from its
    // current value.
    EXPECT_EQ(details.at("writing"),
              "AI polish off, words on screen " + QString(prefs.learnFromScreen() ? "on" : "off"));
    EXPECT_EQ(details.at("macOS"), BugReportPayload::systemName());
    // The system differs from machine to machine. Only the kernel part, which a running system can
    // supply, is looked for literally.
    EXPECT_TRUE(details.at("macOS").contains(", kernel ")) << details.at("macOS").toStdString();
    EXPECT_TRUE(details.at("log").contains("details test line"));

    // The clear colours name no second material.
    prefs.setPillFinish(PillFinish::marshmallow);
    for (const PillColor clear : {PillColor::glass, PillColor::off}) {
        prefs.setPillColor(clear);
        EXPECT_EQ(BugReportPayload::details().at("pill"),
                  "marshmallow, no color, inside: comet+equalizer+pixels");
    }

    // With no effects the text says "nothing" and keeps its last part. The version and the build
    // likewise turn into question marks when the application does not state them.
    prefs.setPillEffects({});
    app->info.remove("CFBundleShortVersionString");
    app->info.remove("CFBundleVersion");
    const Details bare = BugReportPayload::details();
    EXPECT_TRUE(bare.at("pill").endsWith(", inside: nothing"));
    EXPECT_EQ(bare.at("app"), "Tavrin ? (?)");
}

// The computer as the system names it, with no "Computer:" line when it names none.
TEST_F(DetailsTest, TheComputerLineNamesTheModelOrIsLeftOut) {
    auto* control = install<Platform::Sim::SimSystemControl>(Platform::setSystemControl);
    // The length is given because the text has a zero byte inside, where a plain C string would
    // end: 21 characters of name, the zero and 9 more make 31. The name must stop at the zero.
    control->entries["hw.model"] = QByteArray("Dell Inc. XPS 13 9360\0left over", 31);
    Details details = BugReportPayload::details();
    EXPECT_EQ(details.at("mac"), "Dell Inc. XPS 13 9360");
    EXPECT_TRUE(BugReportPayload::preview("x", "", details)
                    .contains("\nComputer: Dell Inc. XPS 13 9360\n"));

    // With no model to read, the detail stays in the upload as an empty string, while the preview
    // leaves out the whole line.
    control->entries.clear();
    details = BugReportPayload::details();
    EXPECT_EQ(details.at("mac"), "") << "the upload keeps its key";
    const QString preview = BugReportPayload::preview("x", "", details);
    EXPECT_FALSE(preview.contains("Computer:")) << preview.toStdString();
    EXPECT_TRUE(preview.contains("\nTalk key: ")) << "the other details stay";
    // The fixture's TearDown does not know about the system control, so the test that installed it
    // must take it away again.
    Platform::setSystemControl(nullptr);
}

// The talk key as the settings name it, and the polish the dictations really get: a stored
// choice that no language model can carry out is off, as the Writing pane shows it.
TEST_F(DetailsTest, TheKeyAndThePolishAreWhatTheAppUses) {
    // The preference is read and not set, so the expectation holds whichever way it stands.
    const auto words = [this] {
        return prefs.learnFromScreen() ? QString(", words on screen on")
                                       : QString(", words on screen off");
    };
    // The two flags are the stored choice and whether a model can run. Polish is reported as on in
    // the second row alone, where both are true. Either one by itself gives off.
    const std::tuple<Hotkey, bool, bool, QString, QString> cases[] = {
        {{Hotkey::Kind::modifier, KeyCode::rightControl, 0},
         true,
         false,
         "Right Ctrl",
         "AI polish off"},
        {{Hotkey::Kind::modifier, KeyCode::rightOption, 0},
         true,
         true,
         "Right Alt",
         "AI polish on"},
        {{Hotkey::Kind::modifier, KeyCode::rightCommand, 0},
         false,
         true,
         "Right Super",
         "AI polish off"},
        {{Hotkey::Kind::combo, KeyCode::d, Hotkey::control | Hotkey::option},
         false,
         false,
         "Ctrl+Alt+D",
         "AI polish off"},
    };
    for (const auto& [key, stored, modelRuns, shown, polishShown] : cases) {
        // Every row installs its own model in place of the previous row's, so the rows do not
        // depend on their order.
        if (modelRuns)
            install<Platform::ScriptedLanguageModel>(Platform::setLanguageModel);
        else
            install<Platform::Linux::UnavailableLanguageModel>(Platform::setLanguageModel);
        prefs.setHotkey(key);
        prefs.setAiPolish(stored);
        const Details details = BugReportPayload::details();
        EXPECT_EQ(details.at("hotkey"), shown);
        EXPECT_EQ(details.at("writing"), polishShown + words()) << shown.toStdString();
    }
}

// The upload against a local HTTPS service whose certificate only the test trusts.
class UploadTest : public ::testing::Test {
protected:
    Platform::Sim::SimApplication* app = nullptr;
    // A copy of the shared connection settings, taken before the certificate is swapped. It also
    // brings back the timeout that one of the tests shortens.
    BugReportPayload::Connection saved;

    void SetUp() override {
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        saved = BugReportPayload::connection();
        BugReportPayload::connection().tls = ReportServer::trusting();
    }
    void TearDown() override {
        BugReportPayload::connection() = saved;
        Platform::setApplication(nullptr);
    }

    // Sets the entry that the report address is read from, so it has to be called before the
    // sending it is meant for.
    void reportTo(const QString& base) { app->info["TavrinReportURL"] = base; }

    struct Result {
        bool finished = false;
        std::optional<Failure> failure;
    };
    Result send(const QString& message, const QString& email, const std::optional<Details>& details,
                const QString& kind = "bug") {
        // Shared with the callback, which may still fire after the wait has given up and this
        // function has returned. A plain local variable would be gone by then.
        auto result = std::make_shared<Result>();
        BugReportPayload::send(message, email, details, kind,
                               [result](std::optional<Failure> failure) {
                                   result->finished = true;
                                   result->failure = failure;
                               });
        // Running out of time is reported here but does not stop the test. The result then comes
        // back with `finished` still false, which callers can assert on.
        EXPECT_TRUE(runUntil([result] { return result->finished; }));
        return *result;
    }
};

TEST_F(UploadTest, PostsOneCompactJsonObject) {
    ReportServer server;
    reportTo(server.base() + "/reports/new");
    const Details details{{"app", "Tavrin 1.0 (?)"}, {"log", "x\n"}};
    // The address is trimmed of blanks and tabs at both ends, but a line break stops the trimming.
    // The leading blank and tab go, while the tab and blank near the end stay, because the line
    // break stands after them.
    auto result = send("It broke.\n", " \tme@example.org\t \n", details, "feedback");
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.failure) << result.failure->description.toStdString();
    result = send("Again", "", std::nullopt);
    EXPECT_FALSE(result.failure);

    ASSERT_EQ(server.requests.size(), 2);
    const auto& first = server.requests[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, "/reports/new") << "the report address as it stands";
    EXPECT_EQ(first.headers.value("content-type"), "application/json");
    // Works because no value sent here contains a colon followed by a blank. Such text in the
    // message would fail this check even in compact JSON.
    EXPECT_FALSE(first.body.contains(": ")) << "compact: " << first.body.toStdString();
    const QJsonObject body = QJsonDocument::fromJson(first.body).object();
    EXPECT_EQ(body.keys(), (QStringList{"details", "email", "kind", "message"}));
    EXPECT_EQ(body.value("message").toString(), "It broke.\n");
    EXPECT_EQ(body.value("email").toString(), "me@example.org\t \n")
        << "blanks and tabs go, line breaks stay";
    EXPECT_EQ(body.value("kind").toString(), "feedback");
    EXPECT_EQ(body.value("details").toObject().value("log").toString(), "x\n");

    const QJsonObject bare = QJsonDocument::fromJson(server.requests[1].body).object();
    // Absent details leave out their key altogether, whereas an empty address keeps its key with
    // an empty string.
    EXPECT_EQ(bare.keys(), (QStringList{"email", "kind", "message"}));
    EXPECT_EQ(bare.value("email").toString(), "");
}

TEST_F(UploadTest, OnlyA2xxAnswerCountsAsSent) {
    ReportServer server;
    reportTo(server.base());
    // Covers both sides of the limit: 299 is still a success and 300 already a failure.
    for (int status : {200, 204, 299, 300, 404, 500}) {
        server.status = status;
        const auto result = send("m", "", std::nullopt);
        ASSERT_TRUE(result.finished) << status;
        EXPECT_EQ(result.failure.has_value(), status >= 300) << status;
        if (result.failure) {
            EXPECT_EQ(result.failure->kind, Failure::Kind::failed);
        }
    }
}

TEST_F(UploadTest, TransportFailuresFail) {
    ReportServer silent;
    // The server takes the request and stays silent, so only the timeout can end the upload. The
    // 300 ms set below keep that wait short.
    silent.answers = false;
    BugReportPayload::connection().timeoutMs = 300;
    reportTo(silent.base());
    const auto timedOut = send("m", "", std::nullopt);
    ASSERT_TRUE(timedOut.failure);
    EXPECT_EQ(silent.requests.size(), 1) << "the request arrived, the answer never came";

    quint16 closedPort = 0;
    {
        QTcpServer gone;
        // Port 0 lets the system choose a free port. Leaving the block closes the server, so
        // nothing listens on that port any more and a connection to it is refused.
        gone.listen(QHostAddress::LocalHost, 0);
        closedPort = gone.serverPort();
    }
    reportTo(QString("https://127.0.0.1:%1").arg(closedPort));
    const auto refused = send("m", "", std::nullopt);
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->kind, Failure::Kind::failed);
}

TEST_F(UploadTest, AServerTheSystemDoesNotTrustIsRefused) {
    ReportServer server;
    reportTo(server.base());
    // Replaces the settings from SetUp, which trust the test's certificate, with the system's own.
    // The handshake then fails before any request is sent, so the server has recorded none.
    BugReportPayload::connection().tls = QSslConfiguration::defaultConfiguration();
    const auto result = send("m", "", std::nullopt);
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(server.requests.isEmpty());
}

// A placeholder address reaches nobody: there is no service, and nothing is sent to find out.
TEST_F(UploadTest, APlaceholderAddressMeansNoService) {
    // What counts is the last part of the host name, in any case and with or without a closing
    // dot. The same word at the front of a real domain is an ordinary name. With no address set,
    // the product site's placeholder decides.
    const std::pair<std::optional<QString>, bool> cases[] = {
        {std::nullopt, false},
        {"https://reports.tavrin.invalid", false},
        {"https://INVALID./", false},
        {"https://reports.example.org", true},
        {"https://invalid.example.org", true},
    };
    for (const auto& [base, service] : cases) {
        if (base)
            reportTo(*base);
        else
            app->info.remove("TavrinReportURL");
        EXPECT_EQ(BugReportPayload::hasService(), service) << base.value_or("none").toStdString();
    }
    app->info.remove("TavrinReportURL");
    // Sent with details, to show that the upload ends with a failure of its own kind, different
    // from a connection that went wrong.
    const auto result = send("m", "", Details{{"log", "secret-ish"}});
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, Failure::Kind::noService);
}

TEST_F(UploadTest, APlainAddressIsRefusedBeforeConnecting) {
    // With false the server speaks plain HTTP, so its base address is one that sending must turn
    // down.
    ReportServer plain(false);
    reportTo(plain.base());
    const auto result = send("m", "", Details{{"log", "secret-ish"}});
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, Failure::Kind::insecure);
    // Gives a connection already on its way the chance to be counted. Without this, the zero below
    // could merely mean that the server had not yet noticed it.
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.connections, 0) << "nothing reaches a plain server";
}

} // namespace

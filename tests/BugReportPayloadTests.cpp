/*
 * Checks how a bug report is put together and sent: the address it goes to, the preview the user
 * reads, the tail of the log, the technical details and the upload itself. The first tests call
 * plain functions with fixed input. DetailsTest installs a simulated application whose info table
 * supplies the version, and UploadTest uses the same table to point the report at a local
 * ReportServer. Preferences and the upload's connection settings are shared by the whole process,
 * so the fixtures put back what later tests rely on.
 */
#include "BugReportPayload.h"
#include "Install.h"
#include "Log.h"
#include "Platform/Sim/SimApplication.h"
#include "QtPrinters.h"
#include "ReportServer.h"
#include "Settings/Preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using BugReportPayload::Details;
using BugReportPayload::Failure;

TEST(BugReportPayload, EndpointAppendsTheReportPathToAValidBase) {
    // Each row is a configured base and the address expected from it. A base that is missing,
    // empty, not an address or without a host falls back to the built-in one; a slash at the end
    // is not doubled.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "https://tavrin.invalid/api/report"},
        {"https://reports.example.org", "https://reports.example.org/api/report"},
        {"https://reports.example.org/base", "https://reports.example.org/base/api/report"},
        {"https://reports.example.org/base/", "https://reports.example.org/base/api/report"},
        {"http://plain.example.org:8080", "http://plain.example.org:8080/api/report"},
        {"", "https://tavrin.invalid/api/report"},
        {"not an address", "https://tavrin.invalid/api/report"},
        {"https://", "https://tavrin.invalid/api/report"},
    };
    for (const auto& [base, expected] : cases)
        EXPECT_EQ(BugReportPayload::endpoint(base).toString(), expected)
            << base.value_or("none").toStdString();
}

TEST(BugReportPayload, PreviewShowsExactlyWhatIsSent) {
    // Given out of order on purpose: the preview lists the entries sorted by key, and takes the
    // log out of that list to put it last under its own heading.
    const Details details{{"app", "Tavrin 1.0 (abc)"},
                          {"writing", "AI polish on"},
                          {"mac", "Model"},
                          {"macOS", "Debian"},
                          {"hotkey", "K"},
                          {"pill", "glass"},
                          {"log", "one\ntwo\n"}};
    EXPECT_EQ(BugReportPayload::preview("It broke.", " me@example.org ", details),
              "It broke.\n\nReply to:  me@example.org \n\napp: Tavrin 1.0 (abc)\nhotkey: K\n"
              "mac: Model\nmacOS: Debian\npill: glass\nwriting: AI polish on\n\nRecent log:\n"
              "one\ntwo\n");
    // An empty note, an empty email and missing details each get a placeholder, so no part of the
    // preview is blank.
    EXPECT_EQ(BugReportPayload::preview("", "", std::nullopt),
              "(your note)\n\nReply to: (no email)\n\n(No technical details.)");
    // Without a log entry the heading has to go too, not stand over nothing.
    Details withoutLog = details;
    withoutLog.erase("log");
    EXPECT_FALSE(BugReportPayload::preview("x", "", withoutLog).contains("Recent log:"));
}

TEST(BugReportPayload, RecentLogKeepsTheLast150Pieces) {
    QTemporaryDir folder;
    const auto logOf = [&](int lines) {
        QByteArray text;
        for (int i = 1; i <= lines; ++i)
            text += "entry " + QByteArray::number(i) + "\n";
        const QString path = folder.filePath(QString::number(lines) + ".log");
        // Closed when the lambda returns, so the text is on disk before recentLog opens the path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    };
    // Ten lines split into 11 pieces, the last one empty, which is below the limit, so the whole
    // log comes back.
    const QString ten = BugReportPayload::recentLog(logOf(10));
    EXPECT_TRUE(ten.startsWith("entry 1\n"));
    EXPECT_TRUE(ten.endsWith("entry 10\n"));

    // The line break at the end makes one more, empty piece: 1000 entries are 1001 pieces. The
    // last 150 are entries 852 to 1000 and the empty one, which joined again hold 149 line breaks.
    const QString thousand = BugReportPayload::recentLog(logOf(1000));
    EXPECT_TRUE(thousand.startsWith("entry 852\n")) << "the last 149 entries";
    EXPECT_TRUE(thousand.endsWith("entry 1000\n"));
    EXPECT_EQ(thousand.count('\n'), 149);

    // A log that cannot be read gives a fixed text instead of an error, so a report can still be
    // made.
    EXPECT_EQ(BugReportPayload::recentLog(folder.filePath("missing.log")), "(no log)");
    const QString broken = folder.filePath("broken.log");
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    // The bytes FF and FE never occur in UTF-8. One bad line is enough to have the whole log
    // refused, the good line before it included.
    file.write("fine\n\xff\xfe not text\n");
    // This file object is still in scope, so it is closed by hand to get the bytes written before
    // the read.
    file.close();
    EXPECT_EQ(BugReportPayload::recentLog(broken), "(no log)");
}

class DetailsTest : public ::testing::Test {
protected:
    // For use between SetUp and TearDown only, which sets the platform's application back to null.
    Platform::Sim::SimApplication* app = nullptr;
    void SetUp() override {
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        app->info["CFBundleShortVersionString"] = "1.4";
        app->info["CFBundleVersion"] = "a1b2c3d";
    }
    void TearDown() override {
        // The shared preferences outlive the test, so changed values would reach the tests that
        // run after it.
        auto& prefs = Preferences::shared();
        prefs.setPillEffects({});
        prefs.setAiPolish(true);
        prefs.setLearnFromScreen(true);
        Platform::setApplication(nullptr);
    }
};

TEST_F(DetailsTest, DetailsNameVersionSystemSettingsAndLog) {
    auto& prefs = Preferences::shared();
    prefs.setPillFinish(PillFinish::solid);
    prefs.setPillColor(PillColor::ocean);
    // Set in another order than the text expected below, comet+equalizer+pixels, so the
    // description must not depend on the order in which effects were chosen.
    prefs.setPillEffects({PillEffect::pixels, PillEffect::comet, PillEffect::equalizer});
    prefs.setAiPolish(false);
    // Has to come before details(), which takes its copy of the log when it is called.
    Log::info("details test line");
    const Details details = BugReportPayload::details();
    QStringList keys;
    for (const auto& [key, value] : details)
        keys << key;
    EXPECT_EQ(keys, (QStringList{"app", "hotkey", "log", "mac", "macOS", "pill", "writing"}));
    EXPECT_EQ(details.at("app"), "Tavrin 1.4 (a1b2c3d)");
    EXPECT_EQ(details.at("pill"), "solid, ocean, inside: comet+equalizer+pixels");
    EXPECT_EQ(details.at("writing"), "AI polish off, words on screen on");
    // Compared with the preference's own text, so the test holds for whichever hotkey is stored.
    EXPECT_EQ(details.at("hotkey"), prefs.hotkey().display());
    // The value depends on the machine that runs the test, so only its presence is checked.
    EXPECT_FALSE(details.at("macOS").isEmpty());
    EXPECT_TRUE(details.at("log").contains("details test line"));

    prefs.setPillEffects({});
    // With both version entries gone, a question mark stands in for each, and the report can still
    // be built.
    app->info.remove("CFBundleShortVersionString");
    app->info.remove("CFBundleVersion");
    const Details bare = BugReportPayload::details();
    EXPECT_TRUE(bare.at("pill").endsWith(", inside: nothing"));
    EXPECT_EQ(bare.at("app"), "Tavrin ? (?)");
}

// The upload against a local HTTPS service whose certificate only the test trusts.
class UploadTest : public ::testing::Test {
protected:
    Platform::Sim::SimApplication* app = nullptr;
    BugReportPayload::Connection saved;

    void SetUp() override {
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        // A copy, taken before the next line changes the shared settings through the reference
        // that connection() returns.
        saved = BugReportPayload::connection();
        BugReportPayload::connection().tls = ReportServer::trusting();
    }
    void TearDown() override {
        BugReportPayload::connection() = saved;
        Platform::setApplication(nullptr);
    }

    // The server picks its port at run time, so each test sets the base address once its server
    // exists.
    void reportTo(const QString& base) { app->info["TavrinReportURL"] = base; }

    // No failure means success, but it is also what the field holds before any answer. `finished`
    // tells the two apart.
    struct Result {
        bool finished = false;
        std::optional<Failure> failure;
    };
    Result send(const QString& message, const QString& email, const std::optional<Details>& details,
                const QString& kind = "bug") {
        // Shared with the callback, because an answer that comes after the wait has given up would
        // otherwise write to a local that is gone.
        auto result = std::make_shared<Result>();
        BugReportPayload::send(message, email, details, kind,
                               [result](std::optional<Failure> failure) {
                                   result->finished = true;
                                   result->failure = failure;
                               });
        // ASSERT needs a function that returns nothing, so this only notes the failure; callers
        // that rely on an answer check `finished` themselves.
        EXPECT_TRUE(runUntil([result] { return result->finished; }));
        return *result;
    }
};

TEST_F(UploadTest, PostsOneCompactJsonObject) {
    ReportServer server;
    reportTo(server.base() + "/");
    const Details details{{"app", "Tavrin 1.0 (?)"}, {"log", "x\n"}};
    auto result = send("It broke.\n", " \tme@example.org\t \n", details, "feedback");
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.failure) << result.failure->description.toStdString();
    result = send("Again", "", std::nullopt);
    EXPECT_FALSE(result.failure);

    ASSERT_EQ(server.requests.size(), 2);
    const auto& first = server.requests[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, "/api/report");
    EXPECT_EQ(first.headers.value("content-type"), "application/json");
    // None of the values sent here contains a colon followed by a blank, so a match could come
    // only from the JSON layout.
    EXPECT_FALSE(first.body.contains(": ")) << "compact: " << first.body.toStdString();
    const QJsonObject body = QJsonDocument::fromJson(first.body).object();
    EXPECT_EQ(body.keys(), (QStringList{"details", "email", "kind", "message"}));
    EXPECT_EQ(body.value("message").toString(), "It broke.\n");
    // Trimming stops at the first character that is neither blank nor tab. At the end that is the
    // line break, which also shields the tab and blank before it.
    EXPECT_EQ(body.value("email").toString(), "me@example.org\t \n")
        << "blanks and tabs go, line breaks stay";
    EXPECT_EQ(body.value("kind").toString(), "feedback");
    EXPECT_EQ(body.value("details").toObject().value("log").toString(), "x\n");

    // Without details the key is left out altogether, while an empty email is still sent as an
    // empty string.
    const QJsonObject bare = QJsonDocument::fromJson(server.requests[1].body).object();
    EXPECT_EQ(bare.keys(), (QStringList{"email", "kind", "message"}));
    EXPECT_EQ(bare.value("email").toString(), "");
}

TEST_F(UploadTest, OnlyA2xxAnswerCountsAsSent) {
    ReportServer server;
    reportTo(server.base());
    // 299 and 300 stand on either side of the limit; a redirect therefore counts as a failure too.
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
    silent.answers = false;
    // Short, so that the test does not wait out the normal limit; TearDown restores the saved
    // value.
    BugReportPayload::connection().timeoutMs = 300;
    reportTo(silent.base());
    const auto timedOut = send("m", "", std::nullopt);
    ASSERT_TRUE(timedOut.failure);
    EXPECT_EQ(silent.requests.size(), 1) << "the request arrived, the answer never came";

    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. Once the server goes out of scope nothing
        // listens there, so a connection to that number is refused.
        QTcpServer gone;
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
    // Replaces the configuration from SetUp, the one that trusts the test certificate.
    BugReportPayload::connection().tls = QSslConfiguration::defaultConfiguration();
    const auto result = send("m", "", std::nullopt);
    ASSERT_TRUE(result.failure);
    // The TLS handshake fails before any HTTP is sent, so the server sees no request.
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UploadTest, APlainAddressIsRefusedBeforeConnecting) {
    ReportServer plain(false);
    reportTo(plain.base());
    const auto result = send("m", "", Details{{"log", "secret-ish"}});
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, Failure::Kind::insecure);
    // Lets the server take a connection that may be waiting; without this, a count of zero could
    // just mean that it had not looked yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.connections, 0) << "nothing reaches a plain server";
}

} // namespace

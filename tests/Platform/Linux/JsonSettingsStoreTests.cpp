#include "FileModes.h"
#include "FileSizeLimit.h"
#include "LogLines.h"
#include "Model/Preferences.h"
#include "Platform/Application.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/JsonSettingsStore.h"
#include "Platform/SettingsStore.h"
#include "Runtime/Backend.h"
#include "Runtime/Paths.h"
#include "Runtime/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using Platform::Linux::JsonSettingsStore;

TEST(JsonSettingsStore, FileSuiteKeepsEveryKindOfValueAcrossReopening) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    const QByteArray json = R"([{"id":"x"}])";
    {
        JsonSettingsStore suite(path);
        suite.set("flag", true);
        suite.set("count", qint64(12));
        suite.set("ratio", 0.25);
        suite.set("name", "Tavrin");
        suite.set("blob", json);
        suite.set("list", QStringList{"a", "b"});
        suite.set("map", QVariantMap{{"volume", 0.5}, {"ducked", true}});
        suite.set("gone", "soon");
        suite.remove("gone");
    }
    JsonSettingsStore reopened(path);
    EXPECT_TRUE(reopened.boolean("flag"));
    EXPECT_EQ(reopened.integer("count"), 12);
    EXPECT_EQ(reopened.number("ratio"), 0.25);
    EXPECT_EQ(reopened.string("name"), "Tavrin");
    EXPECT_EQ(reopened.data("blob"), json);
    EXPECT_EQ(reopened.stringList("list"), (QStringList{"a", "b"}));
    EXPECT_EQ(reopened.object("map").toMap().value("volume").toDouble(), 0.5);
    EXPECT_FALSE(reopened.has("gone"));
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
}

// A date comes back as a date to the millisecond, also inside a list; text that reads like a
// date, or a tag with something else beside it, stays what it was.
TEST(JsonSettingsStore, FileSuiteKeepsDatesAsDates) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    const QDateTime when(QDate(2026, 3, 1), QTime(9, 30, 15, 250), Qt::UTC);
    {
        JsonSettingsStore suite(path);
        suite.set("when", when);
        suite.set("local", when.toOffsetFromUtc(3600));
        suite.set("dates", QVariantList{when});
        suite.set("text", when.toString(Qt::ISODateWithMs));
        suite.set("notTagged", QVariantMap{{"$date", "2026-03-01T09:30:15.250Z"}, {"x", 1}});
        suite.set("badTag", QVariantMap{{"$date", "yesterday"}});
    }
    JsonSettingsStore reopened(path);
    EXPECT_EQ(reopened.date("when"), when);
    EXPECT_EQ(reopened.date("local"), when) << "the same instant";
    EXPECT_EQ(reopened.object("dates").toList().value(0).toDateTime(), when);
    EXPECT_FALSE(reopened.date("text"));
    EXPECT_EQ(reopened.string("text"), when.toString(Qt::ISODateWithMs));
    EXPECT_FALSE(reopened.date("notTagged"));
    EXPECT_EQ(reopened.object("notTagged").toMap().value("x").toLongLong(), 1);
    EXPECT_FALSE(reopened.date("badTag"));
    EXPECT_EQ(reopened.object("badTag").toMap().value("$date").toString(), "yesterday");
    EXPECT_FALSE(reopened.date("missing"));
}

TEST(JsonSettingsStore, UnreadableFileIsKeptAsideNotOverwritten) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    JsonSettingsStore suite(path);
    EXPECT_TRUE(suite.keys().isEmpty());
    suite.set("a", 1);
    const auto aside = QDir(folder.path()).entryList({"suite.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder.path() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{ not json");
}

void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names set-aside files take within these seconds are already held, as when two
// unreadable files are set aside within one second: each new one must find a free name.
TEST(JsonSettingsStore, UnreadableFilesWithinOneSecondAreAllKept) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QMap<QString, QByteArray> expected;
    for (qint64 second = now; second < now + 3; ++second) {
        const QString name = "suite.json.unreadable-" + QString::number(second);
        writeFile(folder.path() + "/" + name, "held " + QByteArray::number(second));
        expected.insert(name, "held " + QByteArray::number(second));
    }
    for (const QByteArray& broken : {QByteArray("{ first"), QByteArray("[ second")}) {
        writeFile(path, broken);
        JsonSettingsStore suite(path);
        EXPECT_TRUE(suite.keys().isEmpty());
        suite.set("a", 1);
    }
    QMap<QString, QByteArray> found;
    for (const auto& name : QDir(folder.path()).entryList({"suite.json.unreadable-*"}))
        found.insert(name, contentsOf(folder.path() + "/" + name));
    EXPECT_EQ(found.size(), expected.size() + 2);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(found.value(it.key()), it.value()) << it.key().toStdString();
    const auto kept = found.values();
    EXPECT_TRUE(kept.contains("{ first"));
    EXPECT_TRUE(kept.contains("[ second"));
    EXPECT_EQ(JsonSettingsStore(path).object("a").toLongLong(), 1);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A full disk in the middle of a save: the settings on disk stay whole, one line says so, and
// the next change writes everything held since.
TEST(JsonSettingsStore, AFailedWriteKeepsTheFileAndTheNextChangeWritesEverything) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    JsonSettingsStore suite(path);
    suite.set("talkKey", "right control");
    const QByteArray before = contents(path);
    ASSERT_FALSE(before.isEmpty());
    const QString big(400000, 'w');
    const qint64 mark = logMark();
    {
        // Above the log's own size limit, so the line about the failure gets written.
        FileSizeLimit full(300000);
        suite.set("vocabulary", big);
        suite.set("learned", "word");
    }
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"suite.json"})
        << "no temporary copy is left behind";
    EXPECT_EQ(loggedSince(mark).filter("settings: couldn't save " + path).size(), 1)
        << loggedSince(mark).join('\n').toStdString();

    suite.set("sound", true);
    JsonSettingsStore reread(path);
    EXPECT_EQ(reread.string("talkKey"), "right control");
    EXPECT_EQ(reread.string("vocabulary"), big);
    EXPECT_EQ(reread.string("learned"), "word");
    EXPECT_TRUE(reread.boolean("sound"));
}

// Fills the disk with one file, written until a write fails.
void fillDisk(QFile& filler) {
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray chunk(4096, 'f');
    while (filler.write(chunk) == chunk.size()) {
    }
}

// The same on a real full disk: tests/Scripts/full-disk mounts a small filesystem for it.
TEST(JsonSettingsStoreOnFullDisk, AFullDiskKeepsTheFileAndFreedSpaceTakesEverything) {
    const QString disk = qEnvironmentVariable("TAVRIN_FULL_DISK");
    if (disk.isEmpty())
        GTEST_SKIP() << "runs through tests/Scripts/full-disk";
    const QString path = disk + "/tavrin/suite.json";
    JsonSettingsStore suite(path);
    suite.set("talkKey", "right control");
    const QByteArray before = contents(path);
    ASSERT_FALSE(before.isEmpty());
    QFile filler(disk + "/filler");
    fillDisk(filler);
    const qint64 mark = logMark();
    suite.set("vocabulary", QString(20000, 'w'));
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(loggedSince(mark).filter("settings: couldn't save " + path).size(), 1);

    filler.remove();
    suite.set("sound", true);
    JsonSettingsStore reread(path);
    EXPECT_EQ(reread.string("vocabulary"), QString(20000, 'w'));
    EXPECT_TRUE(reread.boolean("sound"));
}

TEST(JsonSettingsStore, TheFileAndItsFolderAreTheUsersAlone) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/tavrin/suite.json";
    JsonSettingsStore(path).set("vocabulary", "Quillerbay");
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(folder.path() + "/tavrin"), 0700);

    // A file an older version left open to others is closed at its next save.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    JsonSettingsStore(path).set("learned", "Tavrin");
    EXPECT_EQ(fileMode(path), 0600);
}

TEST(JsonSettingsStore, LinuxBackendWritesOneFilePerSuiteInTheSettingsFolder) {
    Runtime::setBackend(Runtime::Backend::linux);
    Platform::resetDefaultsRegistry();
    auto suite = Platform::settingsStore("corvane.filetest");
    suite->set("written", true);
    Runtime::setBackend(Runtime::Backend::sim);
    Platform::resetDefaultsRegistry();
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + "/tavrin/corvane.filetest.json";
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(JsonSettingsStore(path).boolean("written"));
}

// A mode works on the user's settings as it finds them and leaves the file alone: not rewritten,
// not removed, and an unreadable one not set aside.
TEST(JsonSettingsStore, ASuiteKeptInMemoryLeavesItsFileAsItWas) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    for (const QByteArray& stored :
         {QByteArray(R"({"hudShowsText": true, "usageWords": 1234})"), QByteArray("{ not json")}) {
        writeFile(path, stored);
        JsonSettingsStore suite(path, JsonSettingsStore::Keeping::inMemory);
        EXPECT_EQ(suite.integer("usageWords"), stored.startsWith("{ not") ? 0 : 1234);
        suite.set("hudShowsText", false);
        suite.set("seededWords", QStringList{"Tavrin"});
        EXPECT_FALSE(suite.boolean("hudShowsText", true)) << "changes hold for the run";
        suite.remove("usageWords");
        EXPECT_EQ(contentsOf(path), stored);
        suite.removeAll();
        EXPECT_EQ(contentsOf(path), stored);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"suite.json"});
    }
}

// A settings file that never ends or would block its reader (a link to a device, a pipe), or is
// larger than any settings file, is unreadable: set aside at once, and the settings start
// afresh.
TEST(JsonSettingsStore, AFileThatIsNoSettingsFileIsSetAsideUnread) {
    const struct {
        const char* label;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a link to /dev/zero",
         [](const QString& path) {
             QFile::link("/dev/zero", path);
         }},
        {"a pipe",
         [](const QString& path) {
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
         }},
        {"too large",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.resize(JsonSettingsStore::sizeLimit + 1);
         }},
    };
    for (const auto& row : cases) {
        QTemporaryDir folder;
        const QString path = folder.path() + "/suite.json";
        row.make(path);
        JsonSettingsStore suite(path);
        EXPECT_TRUE(suite.keys().isEmpty()) << row.label;
        suite.set("a", 1);
        EXPECT_EQ(QDir(folder.path())
                      .entryList({"suite.json.unreadable-*"}, QDir::Files | QDir::System)
                      .size(),
                  1)
            << row.label;
        EXPECT_EQ(JsonSettingsStore(path).integer("a"), 1) << row.label;
    }
}

TEST(JsonSettingsStore, OnlyTheUsersOwnSuiteIsKeptInMemory) {
    Runtime::setBackend(Runtime::Backend::linux);
    Platform::resetDefaultsRegistry();
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/tavrin/";
    const QString users = JsonSettingsStore::pathFor(Platform::application().bundleIdentifier());
    const QByteArray stored = R"({"hudShowsText": true})";
    QDir().mkpath(folder);
    writeFile(users, stored);
    Platform::keepStandardDefaultsInMemory();
    auto standard = Platform::standardDefaults();
    EXPECT_TRUE(standard->boolean("hudShowsText"));
    standard->set("hudShowsText", false);
    Platform::settingsStore("corvane.memorytest")->set("written", true);
    Runtime::setBackend(Runtime::Backend::sim);
    Platform::resetDefaultsRegistry();
    EXPECT_EQ(contentsOf(users), stored);
    EXPECT_TRUE(JsonSettingsStore(folder + "corvane.memorytest.json").boolean("written"));
    QFile::remove(users);
    QFile::remove(folder + "corvane.memorytest.json");
}

} // namespace

namespace {

using Keeping = JsonSettingsStore::Keeping;

// The file name earlier versions gave the application's own settings.
const QString formerName = Platform::bundleIdentifierBase;

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QJsonObject data(const QByteArray& json) {
    return {{"$data", QString::fromLatin1(json.toBase64())}};
}

// Settings as the version before this one wrote them: structured values as base64 data.
QByteArray formerSettings() {
    const QJsonObject settings{
        {"hotkey", data(R"({"kind":"combo","keyCode":2,"modifiers":786432})")},
        {"vocabulary", data(R"([{"id":"6c1b4a3e-2f7d-4f4e-9a7e-0d9c4c1e2b11",)"
                            R"("written":"Kubernetes","spoken":"kates"}])")},
        {"styles", data(R"(["email","casual"])")},
        {"appOverrides", data(R"({"org.example.mail":"email"})")},
        {"pauseApps", data(R"(["org.example.game"])")},
        {"seededWords", QJsonArray{"tavrin"}},
        {"hasOnboarded", true},
        {"pillFinish", "glass"},
        {"usageWords", 1234},
    };
    return QJsonDocument(settings).toJson();
}

void expectFormerSettings(const Preferences& prefs) {
    EXPECT_EQ(prefs.hotkey(), (Hotkey{Hotkey::Kind::combo, Platform::KeyCode::d,
                                      Hotkey::control | Hotkey::option}));
    ASSERT_EQ(prefs.vocabulary().size(), 1u);
    EXPECT_EQ(prefs.vocabulary()[0].written, "Kubernetes");
    EXPECT_EQ(prefs.style(AppCategory::email), WritingStyle::casual);
    EXPECT_EQ(prefs.appOverrides(),
              (Preferences::AppOverrides{{"org.example.mail", AppCategory::email}}));
    EXPECT_EQ(prefs.pauseApps(), QStringList{"org.example.game"});
    EXPECT_TRUE(prefs.hasOnboarded());
}

class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    // One start of the application: its settings opened and read into a store.
    void start(Keeping keeping = Keeping::inFile) {
        Preferences prefs(JsonSettingsStore::openStandard(formerName, keeping));
        expectFormerSettings(prefs);
    }
    QStringList files() const {
        return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }

    const QString folder = Runtime::Paths::settingsFolder();
    const QString former = folder + "/" + formerName + ".json";
    const QString path = folder + "/settings.json";
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addDays(-2);
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(-1);
};

// The first start moves the former file and stores its values plainly, readable by hand; the
// settings read back are the same, and a second start changes nothing.
TEST_F(SettingsFile, TheFormerFileBecomesSettingsJsonWithPlainValues) {
    writeFile(former, formerSettings(), earlier);
    const qint64 mark = logMark();
    start();
    EXPECT_EQ(files(), QStringList{"settings.json"});
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(loggedSince(mark).filter("settings:"),
              QStringList{"settings: moved " + former + " to settings.json"});
    const QByteArray moved = contents(path);
    EXPECT_FALSE(moved.contains("$data")) << moved.toStdString();
    const QJsonObject stored = QJsonDocument::fromJson(moved).object();
    EXPECT_EQ(stored["hotkey"].toObject()["keyCode"].toInt(), Platform::KeyCode::d);
    EXPECT_EQ(stored["vocabulary"].toArray().at(0).toObject()["written"].toString(), "Kubernetes");
    EXPECT_EQ(stored["styles"].toArray(), (QJsonArray{"email", "casual"}));
    EXPECT_EQ(stored["appOverrides"].toObject()["org.example.mail"].toString(), "email");
    EXPECT_EQ(stored["pauseApps"].toArray(), QJsonArray{"org.example.game"});
    EXPECT_EQ(stored["usageWords"].toInt(), 1234);

    const qint64 again = logMark();
    start();
    EXPECT_EQ(contents(path), moved);
    EXPECT_EQ(files(), QStringList{"settings.json"});
    EXPECT_TRUE(loggedSince(again).filter("settings:").isEmpty())
        << loggedSince(again).join('\n').toStdString();
}

// Both files there: the newer is used under the new name and the older kept beside it under a
// name of its own, whichever of the two it is; then nothing moves again.
TEST_F(SettingsFile, WithBothFilesTheNewerIsUsedAndTheOlderKept) {
    const QByteArray other = R"({"hasOnboarded": false, "usageWords": 7})";
    for (const bool formerIsNewer : {true, false}) {
        SCOPED_TRACE(formerIsNewer ? "the former file is newer" : "settings.json is newer");
        SetUp();
        writeFile(former, formerSettings(), formerIsNewer ? later : earlier);
        writeFile(path, other, formerIsNewer ? earlier : QDateTime::currentDateTimeUtc());
        const QString olderName = formerIsNewer ? "settings.json" : formerName + ".json";
        if (formerIsNewer) {
            const qint64 mark = logMark();
            start();
            EXPECT_EQ(loggedSince(mark).filter("settings:").size(), 2)
                << loggedSince(mark).join('\n').toStdString();
        } else {
            // The newer settings.json holds other settings; only the file is looked at here.
            JsonSettingsStore::openStandard(formerName, Keeping::inFile);
        }
        const QStringList kept = files();
        ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
        ASSERT_TRUE(kept.contains("settings.json"));
        const QString older = kept[kept.indexOf("settings.json") == 0 ? 1 : 0];
        EXPECT_TRUE(older.startsWith(olderName + ".older-")) << older.toStdString();
        EXPECT_EQ(contents(folder + "/" + older), formerIsNewer ? other : formerSettings());
        EXPECT_EQ(JsonSettingsStore(path).boolean("hasOnboarded"), formerIsNewer);

        JsonSettingsStore::openStandard(formerName, Keeping::inFile);
        EXPECT_EQ(files(), kept);
    }
}

// Both files there and one of them cannot be read: the one that can is used whichever is newer,
// and the other is kept aside under its reason, by the application; a mode reads the good one
// and moves nothing.
TEST_F(SettingsFile, WithBothFilesTheReadableOneIsUsedWhicheverIsNewer) {
    const QByteArray broken = R"({"hasOnboarded": tr)";
    struct Case {
        bool formerReadable;
        bool formerIsNewer;
        Keeping keeping;
    };
    for (const Case& test :
         {Case{false, true, Keeping::inFile}, Case{false, false, Keeping::inFile},
          Case{true, true, Keeping::inFile}, Case{true, false, Keeping::inFile},
          Case{false, true, Keeping::inMemory}, Case{true, false, Keeping::inMemory}}) {
        SCOPED_TRACE(std::string(test.formerReadable ? "settings.json" : "the former file") +
                     " cannot be read, the former file is " +
                     (test.formerIsNewer ? "newer" : "older") +
                     (test.keeping == Keeping::inFile ? "" : ", kept in memory"));
        SetUp();
        writeFile(former, test.formerReadable ? formerSettings() : broken,
                  test.formerIsNewer ? later : earlier);
        writeFile(path, test.formerReadable ? broken : formerSettings(),
                  test.formerIsNewer ? earlier : later);
        const QString bad = test.formerReadable ? path : former;
        const qint64 mark = logMark();
        start(test.keeping);
        const QStringList lines = loggedSince(mark).filter(" cannot be read (it is no JSON: ");
        ASSERT_EQ(lines.size(), 1) << loggedSince(mark).join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith("settings: " + bad + " cannot be read ("))
            << lines[0].toStdString();
        if (test.keeping == Keeping::inMemory) {
            EXPECT_EQ(files(), (QStringList{formerName + ".json", "settings.json"}));
            EXPECT_EQ(contents(bad), broken);
            continue;
        }
        const QStringList kept = files();
        ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
        const QString aside = kept[kept.indexOf("settings.json") == 0 ? 1 : 0];
        EXPECT_TRUE(aside.startsWith(QFileInfo(bad).fileName() + ".unreadable-"))
            << aside.toStdString();
        EXPECT_EQ(contents(folder + "/" + aside), broken);
        start();
        EXPECT_EQ(files(), kept);
    }
}

// A file whose mode closes it to its user is not read, whoever runs the program (root could
// read it). Which file is used is decided alike by the application, whose start then closes the
// user's files to others, and by a mode, which changes nothing: the one that can be read,
// whichever is newer. Closing files to others never opens the closed one again.
TEST_F(SettingsFile, AFileItsModeClosesIsPassedOverByTheAppAndByAMode) {
    struct Case {
        bool formerClosed;
        bool closedIsNewer;
        Keeping keeping;
    };
    std::vector<Case> cases;
    for (const bool formerClosed : {true, false})
        for (const bool closedIsNewer : {true, false})
            for (const Keeping keeping : {Keeping::inFile, Keeping::inMemory})
                cases.push_back({formerClosed, closedIsNewer, keeping});
    for (const Case& test : cases) {
        const bool app = test.keeping == Keeping::inFile;
        SCOPED_TRACE(std::string(test.formerClosed ? "the former file" : "settings.json") +
                     " at mode 000, " + (test.closedIsNewer ? "newer" : "older") +
                     (app ? ", the application" : ", a mode"));
        SetUp();
        const QString closed = test.formerClosed ? former : path;
        const QString good = test.formerClosed ? path : former;
        writeFile(good, formerSettings(), test.closedIsNewer ? earlier : later);
        writeFile(closed, R"({"hasOnboarded": false})", test.closedIsNewer ? later : earlier);
        ASSERT_TRUE(QFile::setPermissions(closed, {}));
        const QStringList before = files();
        const qint64 mark = logMark();
        start(test.keeping);
        const QStringList lines =
            loggedSince(mark).filter("settings: " + closed +
                                     " cannot be read (its permissions (000) keep this user from "
                                     "reading it)");
        EXPECT_EQ(lines.size(), 1) << loggedSince(mark).join('\n').toStdString();
        if (!app) {
            EXPECT_EQ(files(), before);
            EXPECT_EQ(fileMode(closed), 0);
            continue;
        }
        Runtime::PrivateFiles::mend();
        const QStringList kept = files();
        ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
        const QString aside = kept[kept.indexOf("settings.json") == 0 ? 1 : 0];
        EXPECT_TRUE(aside.startsWith(QFileInfo(closed).fileName() + ".unreadable-"))
            << aside.toStdString();
        EXPECT_EQ(fileMode(folder + "/" + aside), 0);
        // The next start, after the first one closed the files to others, reads the same.
        start();
        EXPECT_EQ(files(), kept);
    }
}

// The settings file alone, closed by its mode: the application keeps it aside rather than
// replacing it with its first change, and a mode leaves it where it is.
TEST_F(SettingsFile, ASettingsFileItsModeClosesIsKeptNotReplaced) {
    writeFile(path, formerSettings(), earlier);
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    JsonSettingsStore(path, Keeping::inMemory).set("hasOnboarded", false);
    EXPECT_EQ(files(), QStringList{"settings.json"});
    EXPECT_EQ(fileMode(path), 0);

    JsonSettingsStore(path).set("hasOnboarded", false);
    const QStringList kept = files();
    ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    EXPECT_TRUE(kept[1].startsWith("settings.json.unreadable-")) << kept[1].toStdString();
    EXPECT_EQ(fileMode(folder + "/" + kept[1]), 0);
    ASSERT_TRUE(QFile::setPermissions(folder + "/" + kept[1], QFileDevice::ReadOwner));
    EXPECT_EQ(contents(folder + "/" + kept[1]), formerSettings());
}

// A command-line mode reads the file the application would use and moves nothing.
TEST_F(SettingsFile, KeptInMemoryTheFormerFileIsReadWhereItIs) {
    writeFile(former, formerSettings(), later);
    writeFile(path, R"({"hasOnboarded": false})", earlier);
    start(Keeping::inMemory);
    EXPECT_EQ(contents(former), formerSettings());
    EXPECT_EQ(files(), (QStringList{formerName + ".json", "settings.json"}));
    QFile::remove(path);
    start(Keeping::inMemory);
    EXPECT_EQ(files(), QStringList{formerName + ".json"});
}

// A file the settings cannot be read from is set aside with a line in the log saying why, and
// a mode that cannot read it says so too, leaving it where it is.
TEST_F(SettingsFile, AnUnreadableFileIsLoggedWhereverItIsMet) {
    ASSERT_TRUE(QFile::link("/etc/passwd", path));
    qint64 mark = logMark();
    EXPECT_TRUE(JsonSettingsStore(path, Keeping::inMemory).keys().isEmpty());
    const QStringList read = loggedSince(mark).filter("settings:");
    ASSERT_EQ(read.size(), 1) << loggedSince(mark).join('\n').toStdString();
    EXPECT_TRUE(read[0].startsWith("settings: " + path + " cannot be read (it is no JSON: "));
    EXPECT_TRUE(read[0].endsWith("); this run uses the defaults and leaves the file as it is"))
        << read[0].toStdString();
    EXPECT_TRUE(QFileInfo(path).isSymLink());

    mark = logMark();
    EXPECT_TRUE(JsonSettingsStore(path).keys().isEmpty());
    const QStringList lines = loggedSince(mark).filter("settings:");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("settings: " + path + " cannot be read (it is no JSON: "))
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression("; it is kept as settings\\.json\\.unreadable-[0-9]+ and the "
                                   "settings start from the defaults$")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

} // namespace

namespace {

// On a filesystem of its own made read-only, where no user can move the former file (tests/Scripts/
// full-disk mounts it): the settings are used where they are, and the log says why.
TEST(SettingsFileOnFullDisk, AFormerFileThatCannotBeMovedIsUsedWhereItIs) {
    const QString disk = qEnvironmentVariable("TAVRIN_FULL_DISK");
    if (disk.isEmpty())
        GTEST_SKIP() << "runs through tests/Scripts/full-disk";
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", disk.toUtf8());
    const QString folder = Runtime::Paths::settingsFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString former = folder + "/" + formerName + ".json";
    writeFile(former, formerSettings(), QDateTime::currentDateTimeUtc());
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                      nullptr),
              0);
    const qint64 mark = logMark();
    {
        Preferences prefs(JsonSettingsStore::openStandard(formerName, Keeping::inFile));
        expectFormerSettings(prefs);
    }
    ::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT, nullptr);
    qputenv("XDG_CONFIG_HOME", home);
    const QStringList lines = loggedSince(mark).filter("settings: couldn't move");
    ASSERT_EQ(lines.size(), 1) << loggedSince(mark).join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("settings: couldn't move " + former + " to " + folder +
                                    "/settings.json ("));
    EXPECT_TRUE(lines[0].endsWith("); using it where it is")) << lines[0].toStdString();
    EXPECT_EQ(contents(former), formerSettings());
    EXPECT_FALSE(QFile::exists(folder + "/settings.json"));
    QFile::remove(former);
}

} // namespace

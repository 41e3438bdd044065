#include "FileModes.h"
#include "LogLines.h"
#include "Model/Preferences.h"
#include "Platform/Application.h"
#include "Platform/Linux/JsonSettingsStore.h"
#include "Platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

using Platform::Linux::JsonSettingsStore;
using Keeping = JsonSettingsStore::Keeping;

// The file name earlier versions gave the application's own settings.
const QString formerName = Platform::bundleIdentifierBase;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    EXPECT_EQ(prefs.hotkey(), (Hotkey{Hotkey::Kind::combo, 2, Hotkey::control | Hotkey::option}));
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

    const QString folder = Platform::Paths::settingsFolder();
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
    EXPECT_EQ(stored["hotkey"].toObject()["keyCode"].toInt(), 2);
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

// On a filesystem of its own made read-only, where no user can move the former file (tests/
// full-disk mounts it): the settings are used where they are, and the log says why.
TEST(SettingsFileOnFullDisk, AFormerFileThatCannotBeMovedIsUsedWhereItIs) {
    const QString disk = qEnvironmentVariable("TAVRIN_FULL_DISK");
    if (disk.isEmpty())
        GTEST_SKIP() << "runs through tests/Scripts/full-disk";
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", disk.toUtf8());
    const QString folder = Platform::Paths::settingsFolder();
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

/*
 * Runs the JSON settings store against real files in temporary folders: what is set through one
 * store must be read back by a second one opened on the same path, so the file and not the memory
 * is tested. Further tests spoil the file before opening, make saves fail by a size limit or a
 * full disk, and look at modes, set-aside copies and the in-memory way of keeping. Two tests go
 * through the platform registry instead, and these switch the process-wide backend and then return
 * it to the simulated one.
 */
#include "FileModes.h"
#include "FileSizeLimit.h"
#include "LogLines.h"
#include "Platform/Application.h"
#include "Platform/Linux/JsonSettingsStore.h"
#include "Platform/SettingsStore.h"
#include "Runtime/Backend.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Platform::Linux::JsonSettingsStore;

// The block ends the first store's life before the second one reads, so nothing can come from
// shared memory. The blob is text that is itself JSON: it must return as the same bytes, not as a
// parsed list. The numbers 0.25 and 0.5 have exact binary forms, which is why plain equality is
// enough.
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
    // The key was written to the file by one change and taken out by the next, so finding it here
    // would mean that a removal isn't saved.
    EXPECT_FALSE(reopened.has("gone"));
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
}

// A date comes back as a date to the millisecond, also inside a list; text that reads like a
// date, or a tag with something else beside it, stays what it was.
TEST(JsonSettingsStore, FileSuiteKeepsDatesAsDates) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    // The 250 milliseconds show up a format that stops at whole seconds, since the value read back
    // would then be 09:30:15.000 and differ.
    const QDateTime when(QDate(2026, 3, 1), QTime(9, 30, 15, 250), Qt::UTC);
    {
        JsonSettingsStore suite(path);
        suite.set("when", when);
        // The same moment written with an offset of one hour reads 10:30:15.250+01:00, so the
        // offset has to be counted in for it to equal 09:30:15.250 UTC again.
        suite.set("local", when.toOffsetFromUtc(3600));
        suite.set("dates", QVariantList{when});
        suite.set("text", when.toString(Qt::ISODateWithMs));
        // Holds a valid date under the tag but a second key as well. Taking the tag alone for a
        // date would lose "x", so the map must come back whole.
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

// The set after opening matters: that is when a new file is written to the path, and the broken
// contents have to be somewhere else by then. The copy is found by pattern because its name ends
// in a part that changes from run to run.
TEST(JsonSettingsStore, UnreadableFileIsKeptAsideNotOverwritten) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    {
        // The block closes the file, and so flushes it, before the store reads the path.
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

// The assertion ends only this helper and not the test that called it, though the test still
// counts as failed. Opening for writing cuts an existing file to nothing first, so repeated calls
// replace the contents. The folder must exist already.
void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A file that can't be opened reads as empty, so a comparison with contents that aren't empty also
// proves that the file is there.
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
    // Holds three names, for the current second and the two after it, so the clock may move on a
    // little during the test and the wanted name is still taken. Each holds its own text, which
    // shows later whether one was overwritten.
    for (qint64 second = now; second < now + 3; ++second) {
        const QString name = "suite.json.unreadable-" + QString::number(second);
        writeFile(folder.path() + "/" + name, "held " + QByteArray::number(second));
        expected.insert(name, "held " + QByteArray::number(second));
    }
    // The second pass writes its broken text over the file that the first pass saved, so both
    // passes start from an unreadable file at the same path.
    for (const QByteArray& broken : {QByteArray("{ first"), QByteArray("[ second")}) {
        writeFile(path, broken);
        JsonSettingsStore suite(path);
        EXPECT_TRUE(suite.keys().isEmpty());
        suite.set("a", 1);
    }
    QMap<QString, QByteArray> found;
    for (const auto& name : QDir(folder.path()).entryList({"suite.json.unreadable-*"}))
        found.insert(name, contentsOf(folder.path() + "/" + name));
    // Three held files and two newly set aside make five. A smaller number means that one took the
    // place of another.
    EXPECT_EQ(found.size(), expected.size() + 2);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(found.value(it.key()), it.value()) << it.key().toStdString();
    const auto kept = found.values();
    EXPECT_TRUE(kept.contains("{ first"));
    EXPECT_TRUE(kept.contains("[ second"));
    // The last store's change must be at the normal path, beside all the copies.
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
    // This store lives through the whole test, because the values whose saving fails exist only in
    // its memory until a later save takes them.
    JsonSettingsStore suite(path);
    suite.set("talkKey", "right control");
    const QByteArray before = contents(path);
    ASSERT_FALSE(before.isEmpty());
    // At 400000 characters the value alone is larger than the 300000 bytes allowed below, so any
    // save that includes it must fail.
    const QString big(400000, 'w');
    const qint64 mark = logMark();
    {
        // Above the log's own size limit, so the line about the failure gets written.
        FileSizeLimit full(300000);
        suite.set("vocabulary", big);
        // A small value fails as well, since a save writes the whole suite and the big one is
        // still in it. With two failed saves, the single log line expected below shows that the
        // second isn't logged again.
        suite.set("learned", "word");
    }
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"suite.json"})
        << "no temporary copy is left behind";
    EXPECT_EQ(loggedSince(mark).filter("settings: couldn't save " + path).size(), 1)
        << loggedSince(mark).join('\n').toStdString();

    // The limit ended with its block, so this save can succeed. Only "sound" changes here, yet
    // "vocabulary" and "learned" must reach the file with it.
    suite.set("sound", true);
    JsonSettingsStore reread(path);
    EXPECT_EQ(reread.string("talkKey"), "right control");
    EXPECT_EQ(reread.string("vocabulary"), big);
    EXPECT_EQ(reread.string("learned"), "word");
    EXPECT_TRUE(reread.boolean("sound"));
}

// While writes fail, the suite says why, however many fail; once one gets through, whether of a
// change or of a try again, it says nothing, and the observer hears of each turn once, not of
// every failure. A suite emptied while failing has nothing left unsaved.
TEST(JsonSettingsStore, AFailedWriteSaysWhyUntilOneGetsThroughAndTellsOfEachTurn) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/suite.json";
    JsonSettingsStore suite(path);
    // Counts the calls of the observer through the whole test: 0 while saves succeed, 1 at the
    // first failure, 2 when saving works again, 3 at the next failure and 4 when the suite is
    // emptied.
    int told = 0;
    suite.watchSaving([&] { ++told; });
    suite.set("talkKey", "right control");
    EXPECT_EQ(suite.unsaved(), std::nullopt);
    // With nothing unsaved, trying again reports success and isn't a turn, so the observer stays
    // silent.
    EXPECT_TRUE(suite.saveAgain());
    EXPECT_EQ(told, 0);
    const QString big(400000, 'w');
    const qint64 mark = logMark();
    {
        FileSizeLimit full(300000);
        suite.set("vocabulary", big);
        ASSERT_TRUE(suite.unsaved().has_value());
        EXPECT_FALSE(suite.unsaved()->isEmpty());
        // Two more failures follow the first, one from a change and one from trying again, and
        // neither may raise the count above 1.
        suite.set("escToCancel", false);
        EXPECT_FALSE(suite.saveAgain());
        EXPECT_EQ(told, 1) << "told of every failure";
    }
    EXPECT_TRUE(suite.saveAgain());
    EXPECT_EQ(suite.unsaved(), std::nullopt);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(loggedSince(mark).filter("settings: saved " + path + " again").size(), 1)
        << loggedSince(mark).join('\n').toStdString();
    JsonSettingsStore reread(path);
    EXPECT_EQ(reread.string("vocabulary"), big);
    // The fallback is true, so false can only come from the stored value and not from a missing
    // key.
    EXPECT_FALSE(reread.boolean("escToCancel", true));

    {
        FileSizeLimit full(300000);
        suite.set("learned", big);
    }
    ASSERT_TRUE(suite.unsaved().has_value());
    suite.removeAll();
    EXPECT_EQ(suite.unsaved(), std::nullopt);
    EXPECT_EQ(told, 4);
    // An empty function ends the watch. The failure below is a new turn and would otherwise raise
    // the count to 5.
    suite.watchSaving({});
    {
        FileSizeLimit full(300000);
        suite.set("learned", big);
    }
    EXPECT_EQ(told, 4) << "told after the watch ended";
}

// Fills the disk with one file, written until a write fails.
void fillDisk(QFile& filler) {
    // Unbuffered, so that each write reports what the disk itself took. With a buffer, a write
    // could count as done while its bytes were still in memory.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray chunk(4096, 'f');
    // A short count or an error ends the loop, and what was written before it stays and keeps the
    // space taken.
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
    // Must be saved before the disk is filled, as it gives the whole file that the failed save has
    // to leave untouched.
    suite.set("talkKey", "right control");
    const QByteArray before = contents(path);
    ASSERT_FALSE(before.isEmpty());
    QFile filler(disk + "/filler");
    fillDisk(filler);
    const qint64 mark = logMark();
    suite.set("vocabulary", QString(20000, 'w'));
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(loggedSince(mark).filter("settings: couldn't save " + path).size(), 1);
    EXPECT_EQ(suite.unsaved(), "No space left on device");

    // Removing the file also closes it, and only then does the system give the space back.
    filler.remove();
    EXPECT_TRUE(suite.saveAgain());
    EXPECT_EQ(JsonSettingsStore(path).string("vocabulary"), QString(20000, 'w'));
    suite.set("sound", true);
    JsonSettingsStore reread(path);
    EXPECT_EQ(reread.string("vocabulary"), QString(20000, 'w'));
    EXPECT_TRUE(reread.boolean("sound"));
}

TEST(JsonSettingsStore, TheFileAndItsFolderAreTheUsersAlone) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/tavrin/suite.json";
    // The "tavrin" folder doesn't exist yet, so this one change has to create both the folder and
    // the file, and both modes are checked afterwards.
    JsonSettingsStore(path).set("vocabulary", "Quillerbay");
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(folder.path() + "/tavrin"), 0700);

    // A file an older version left open to others is closed at its next save.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The permissions set above amount to 0644, and one ordinary save must bring them back to
    // 0600.
    JsonSettingsStore(path).set("learned", "Tavrin");
    EXPECT_EQ(fileMode(path), 0600);
}

TEST(JsonSettingsStore, LinuxBackendWritesOneFilePerSuiteInTheSettingsFolder) {
    // The backend is chosen before the registry is reset and the suite asked for, so that the
    // suite is made for Linux. The same pair of calls below returns to the simulated backend for
    // the tests that follow.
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
        // The readable file gives its 1234, while the broken one gives the default of 0 because
        // the store starts empty.
        EXPECT_EQ(suite.integer("usageWords"), stored.startsWith("{ not") ? 0 : 1234);
        suite.set("hudShowsText", false);
        suite.set("seededWords", QStringList{"Tavrin"});
        EXPECT_FALSE(suite.boolean("hudShowsText", true)) << "changes hold for the run";
        suite.remove("usageWords");
        EXPECT_EQ(contentsOf(path), stored);
        suite.removeAll();
        EXPECT_EQ(contentsOf(path), stored);
        // A list of just this one name rules out a temporary copy as well as a set-aside one.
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
             // Reading this link gives zero bytes without end, so a reader that waits for the end
             // of the file would never return.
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
             // Makes the file one byte larger than the limit, the smallest size that must be
             // refused.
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
        // A pipe or a link to a device isn't listed among ordinary files, so the system entries
        // have to be asked for too, or the first two cases would count 0.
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
    // Comes after the reset and before the standard suite is first asked for. The other suite is
    // opened later and must still be written to its file, which shows that the choice covers the
    // user's suite alone.
    Platform::keepStandardDefaultsInMemory();
    auto standard = Platform::standardDefaults();
    EXPECT_TRUE(standard->boolean("hudShowsText"));
    standard->set("hudShowsText", false);
    Platform::settingsStore("corvane.memorytest")->set("written", true);
    Runtime::setBackend(Runtime::Backend::sim);
    Platform::resetDefaultsRegistry();
    EXPECT_EQ(contentsOf(users), stored);
    EXPECT_TRUE(JsonSettingsStore(folder + "corvane.memorytest.json").boolean("written"));
    // The settings folder comes from the environment and outlives this test, so the files are
    // removed by hand.
    QFile::remove(users);
    QFile::remove(folder + "corvane.memorytest.json");
}

} // namespace

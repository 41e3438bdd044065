#include "FileModes.h"
#include "FileSizeLimit.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(Log, LineIsIsoTimeBlankMessageLineFeed) {
    const QDateTime time(QDate(2026, 3, 1), QTime(9, 15), Qt::UTC);
    EXPECT_EQ(Log::line(time, "dictation: 12 words"), "2026-03-01T09:15:00Z dictation: 12 words\n");
    const QDateTime local = time.toOffsetFromUtc(3600);
    EXPECT_EQ(Log::line(local, "x"), "2026-03-01T09:15:00Z x\n");
}

// A library's error of several lines (onnxruntime's, pocketsphinx's) is one entry: nothing in
// the log may begin a line that is not a time stamp.
TEST(Log, EveryMessageIsOneLine) {
    const QDateTime time(QDate(2026, 3, 1), QTime(9, 15), Qt::UTC);
    const QString mark = QString::fromUtf8(" \u23CE ");
    struct Case {
        const char* label;
        QString message;
        QString written;
    };
    const std::vector<Case> cases{
        {"line feed", "two\nlines", "two" + mark + "lines"},
        {"carriage return and line feed", "two\r\nlines", "two" + mark + "lines"},
        {"carriage return alone", "two\rlines", "two" + mark + "lines"},
        {"Unicode separators", QString::fromUtf8("a\u2028b\u2029c\u0085d"),
         "a" + mark + "b" + mark + "c" + mark + "d"},
        {"library error",
         "speech: the transducer failed: [ONNXRuntimeError] : 7 : INVALID_PROTOBUF : Load model "
         "failed:\n  Protobuf parsing failed.\n\n",
         "speech: the transducer failed: [ONNXRuntimeError] : 7 : INVALID_PROTOBUF : Load model "
         "failed:" +
             mark + "Protobuf parsing failed."},
        {"blank lines and blanks around breaks", "a  \n\n \t\nb", "a" + mark + "b"},
        {"blanks elsewhere stay", "  a  b  ", "  a  b  "},
        {"no-break spaces by a break stay", QString::fromUtf8("a\u00A0\n\u00A0b"),
         QString::fromUtf8("a\u00A0") + mark + QString::fromUtf8("\u00A0b")},
    };
    for (const auto& c : cases) {
        const QByteArray line = Log::line(time, c.message);
        EXPECT_EQ(line, "2026-03-01T09:15:00Z " + c.written.toUtf8() + "\n") << c.label;
        EXPECT_EQ(line.count('\n'), 1) << c.label;
        EXPECT_FALSE(line.contains('\r')) << c.label;
    }
}

TEST(Log, FirstLineCreatesTheFile) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/sub/Tavrin.log";
    Log::append(path, "one\n");
    EXPECT_EQ(contents(path), "one\n");
}

TEST(Log, FileIsStartedAfreshOnlyOncePastTheLimit) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/Tavrin.log";

    writeFile(path, QByteArray(Log::sizeLimit, 'a'));
    Log::append(path, "kept\n");
    EXPECT_EQ(contents(path).size(), Log::sizeLimit + 5);

    writeFile(path, QByteArray(Log::sizeLimit + 1, 'a'));
    Log::append(path, "fresh\n");
    EXPECT_EQ(contents(path), "fresh\n");
}

// A full disk: the line is not written at all rather than torn, and the next line is written.
TEST(Log, ALineThatDoesNotFitLeavesTheFileAsItWas) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/Tavrin.log";
    writeFile(path, QByteArray(100, 'a') + "\n");
    Log::flush();
    {
        FileSizeLimit full(120);
        Log::append(path, QByteArray(50, 'b') + "\n");
    }
    EXPECT_EQ(contents(path), QByteArray(100, 'a') + "\n");
    Log::append(path, "after\n");
    EXPECT_EQ(contents(path), QByteArray(100, 'a') + "\nafter\n");
}

TEST(Log, ANewLogAndItsFolderAreTheUsersAlone) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/tavrin/Tavrin.log";
    Log::append(path, "one\n");
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(folder.path() + "/tavrin"), 0700);
}

TEST(Log, LocationTakesOverTheFormerLogOutsideTheTestBuild) {
    QTemporaryDir folder;
    const QString former = folder.path() + "/Corvane.log";
    writeFile(former, "old\n");
    EXPECT_EQ(Log::locate(folder.path(), true), folder.path() + "/Tavrin-Test.log");
    EXPECT_TRUE(QFile::exists(former)) << "the test build moves nothing";

    const QString path = Log::locate(folder.path(), false);
    EXPECT_EQ(path, folder.path() + "/Tavrin.log");
    EXPECT_FALSE(QFile::exists(former));
    Log::append(path, "new\n");
    EXPECT_EQ(contents(path), "old\nnew\n");

    writeFile(former, "other\n");
    Log::locate(folder.path(), false);
    EXPECT_TRUE(QFile::exists(former)) << "with both present nothing moves";
    EXPECT_EQ(contents(path), "old\nnew\n");
}

// What stands at the log's place when it is no regular file, made in a folder of the test's own:
// a link to a file of the user's, a link that leads nowhere, a named pipe that something reads,
// a folder. `untouched` says whether what it leads to was left alone.
struct NotAFile {
    const char* label;
    const char* kind;
    std::function<void(const QString& path, const QString& folder)> make;
    std::function<bool(const QString& folder)> untouched;
};

const NotAFile notFiles[] = {
    {"a link to a file of the user's", "a link",
     [](const QString& path, const QString& folder) {
         writeFile(folder + "/notes.txt", "my own notes\n");
         QFile::link(folder + "/notes.txt", path);
     },
     [](const QString& folder) {
         return contents(folder + "/notes.txt") == "my own notes\n";
     }},
    {"a link that leads nowhere", "a link",
     [](const QString& path, const QString& folder) { QFile::link(folder + "/nowhere.txt", path); },
     [](const QString& folder) {
         return !QFile::exists(folder + "/nowhere.txt");
     }},
    {"a named pipe that something reads",
     "a named pipe",
     [](const QString& path, const QString&) {
         ::mkfifo(QFile::encodeName(path).constData(), 0600);
     },
     {}},
    {"a folder", "a folder", [](const QString& path, const QString&) { QDir().mkdir(path); }, {}},
};

// A reader of a named pipe, which would take whatever is written into it.
class PipeReader {
public:
    explicit PipeReader(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW)) {}
    ~PipeReader() {
        if (fd >= 0)
            ::close(fd);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    bool gotNothing() const {
        char byte = 0;
        return fd < 0 || ::read(fd, &byte, 1) <= 0;
    }

private:
    int fd;
};

// The log appends to a regular file alone: it never follows a link into a file of the user's,
// never waits for a named pipe's reader nor writes into a pipe that has one, and says why in the
// system log instead.
TEST(Log, AnAppendWritesIntoARegularFileAlone) {
    for (const auto& thing : notFiles) {
        SCOPED_TRACE(thing.label);
        QTemporaryDir folder;
        const QString path = folder.path() + "/Tavrin.log";
        thing.make(path, folder.path());
        PipeReader reader(path);
        Log::append(path, "a line\n");
        EXPECT_TRUE(reader.gotNothing());
        if (thing.untouched)
            EXPECT_TRUE(thing.untouched(folder.path()));
    }
}

// Claimed before the first line, anything at the log's place that is no regular file is set
// aside beside it, as it is, with one line on standard error, and the log starts afresh there.
TEST(Log, WhatIsNotAFileAtTheLogsPlaceIsSetAside) {
    for (const auto& thing : notFiles) {
        SCOPED_TRACE(thing.label);
        QTemporaryDir folder;
        const QString path = folder.path() + "/Tavrin.log";
        thing.make(path, folder.path());
        struct stat made {};
        ::lstat(QFile::encodeName(path).constData(), &made);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Log::claim(path));
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(said.startsWith("Tavrin: the log's place " + path + " holds " + thing.kind +
                                    ", not a file; it is kept as Tavrin.log.unusable-"))
            << said.toStdString();
        EXPECT_EQ(said.count('\n'), 1);
        const QStringList aside =
            QDir(folder.path())
                .entryList({"Tavrin.log.unusable-*"}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        struct stat kept {};
        ::lstat(QFile::encodeName(folder.filePath(aside[0])).constData(), &kept);
        EXPECT_EQ(kept.st_ino, made.st_ino) << "set aside as it was";
        Log::append(path, "a line\n");
        EXPECT_EQ(contents(path), "a line\n");
        if (thing.untouched)
            EXPECT_TRUE(thing.untouched(folder.path()));
    }
}

TEST(Log, ARegularFileOrNothingAtTheLogsPlaceIsTheLogsAsItIs) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/Tavrin.log";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Log::claim(path));
    writeFile(path, "old\n");
    EXPECT_TRUE(Log::claim(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Tavrin.log"});
}

// Where nothing can be moved, the thing stays untouched and the log goes to the system log.
TEST(Log, WhatCannotBeSetAsideKeepsTheLogInTheSystemLog) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder closed to its user does not stop root";
    QTemporaryDir folder;
    const QString path = folder.path() + "/Tavrin.log";
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Log::claim(path));
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(said.endsWith("; this run logs to the system log alone.\n")) << said.toStdString();
}

TEST(Log, InfoWritesASeveralLineMessageAsOneLine) {
    QFile::remove(Log::url());
    Log::info("model: couldn't load:\nline two\r\nline three");
    Log::flush();
    const QByteArray written = contents(Log::url());
    EXPECT_EQ(written.count('\n'), 1) << written.toStdString();
    EXPECT_TRUE(written.endsWith(
        QString::fromUtf8(" model: couldn't load: \u23CE line two \u23CE line three\n").toUtf8()))
        << written.toStdString();
}

TEST(Log, InfoAppendsInCallOrderToTheTestBuildsFile) {
    EXPECT_TRUE(Variant::isTest());
    EXPECT_TRUE(Log::url().endsWith("/tavrin/Tavrin-Test.log"));
    QFile::remove(Log::url());
    for (int i = 0; i < 50; ++i)
        Log::info(QString("line %1").arg(i));
    Log::flush();
    const auto lines = contents(Log::url()).split('\n');
    ASSERT_EQ(lines.size(), 51);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(lines[i].endsWith(QString(" line %1").arg(i).toUtf8())) << i;
}

} // namespace

#include "FileModes.h"
#include "FileSizeLimit.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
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
    testing::internal::CaptureStderr();
    {
        FileSizeLimit full(120);
        Log::append(path, QByteArray(50, 'b') + "\n");
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(contents(path), QByteArray(100, 'a') + "\n");
    Log::append(path, "after\n");
    const QByteArray written = contents(path);
    EXPECT_TRUE(written.startsWith(QByteArray(100, 'a') + "\n")) << written.toStdString();
    EXPECT_TRUE(written.endsWith("\nafter\n")) << written.toStdString();
}

const QByteArray oldLines = QByteArray(300, 'o') + "\n";

// What keeps the log's lines out of its file, made at `path`, and what lifts it again.
struct Block {
    const char* label;
    const char* why;
    std::function<std::function<void()>(const QString& path)> block;
};

bool runsAsRoot() {
    return ::geteuid() == 0;
}

// Another user, for a file made as root: "nobody".
constexpr uid_t otherUser = 65534;

void setOwner(const QString& path, uid_t user) {
    [[maybe_unused]] const int changed = ::chown(QFile::encodeName(path).constData(), user, user);
}

// However many lines it keeps out, a block is said once on standard error, with why; the first
// line written once it is lifted comes after one that tells how many are missing, and the
// lines after it come alone. (What is no file of the user's own at the log's place blocks
// nothing: it is set aside.)
TEST(Log, ALogThatCannotBeWrittenIsSaidOnceAndItsGapIsToldOnceItCanBe) {
    const Block blocks[] = {
        {"a full disk", "File too large",
         [](const QString&) -> std::function<void()> {
             // Room for the line on standard error, none for a line past the log's end.
             auto full = std::make_shared<FileSizeLimit>(oldLines.size() + 10);
             return [full]() mutable {
                 full.reset();
             };
         }},
        {"a file where its folder belongs", "Not a directory",
         [](const QString& path) -> std::function<void()> {
             const QString folder = QFileInfo(path).absolutePath();
             QDir(folder).removeRecursively();
             writeFile(folder, "not a folder\n");
             return [folder] {
                 QFile::remove(folder);
             };
         }},
    };
    const QByteArray lost = "2026-03-01T09:15:00Z lost\n";
    const QByteArray after = "2026-03-01T09:16:00Z after\n";
    for (const auto& c : blocks) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        const QString path = folder.path() + "/tavrin/Tavrin.log";
        QDir().mkpath(folder.path() + "/tavrin");
        writeFile(path, oldLines);
        auto lift = c.block(path);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i)
            Log::append(path, lost);
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(said, "Tavrin: nothing is being logged: " + path + " cannot be written (" +
                            c.why + ").\n");
        lift();
        Log::append(path, after);
        Log::append(path, after);
        const QByteArray written = contents(path);
        const QByteArray gap = "2026-03-01T09:16:00Z log: 3 lines are missing before this one: "
                               "the log could not be written (" +
                               QByteArray(c.why) + ")\n";
        EXPECT_TRUE(written.endsWith(gap + after + after)) << written.toStdString();
        EXPECT_FALSE(written.contains("lost")) << written.toStdString();
    }
}

// A full disk leaves room in the log's last block for a short line now and then: those lines
// do not end the fill, which is said once however the lines come; once the log has written more
// than any block holds, the disk has had room, and the next fill is said again.
TEST(Log, AFullDiskIsSaidOncePerFill) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/Tavrin.log";
    writeFile(path, oldLines);
    const QByteArray longLine = "2026-03-01T09:15:00Z " + QByteArray(200, 'l') + "\n";
    const QByteArray shortLine = "2026-03-01T09:15:00Z short\n";
    const QString full =
        "Tavrin: nothing is being logged: " + path + " cannot be written (File too large).\n";
    const auto fill = [&] {
        // Room for a short line and the note of a gap before it, not for a long line.
        FileSizeLimit limit(QFileInfo(path).size() + 160);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) {
            Log::append(path, longLine);
            Log::append(path, shortLine);
        }
        return QString::fromStdString(testing::internal::GetCapturedStderr());
    };
    EXPECT_EQ(fill(), full);
    EXPECT_TRUE(contents(path).endsWith(shortLine)) << "the short lines went on";
    for (int i = 0; i < 70; ++i)
        Log::append(path, QByteArray(1000, 'r') + "\n");
    EXPECT_EQ(fill(), full) << "a new fill after the disk had room";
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

bool userNotes(const QString& folder) {
    return contents(folder + "/notes.txt") == "my own notes\n";
}

// What stands at the log's place when it is no file of the user's own, made in a folder of the
// test's own: a link to a file of the user's, a link that leads nowhere, a named pipe that
// something reads, a folder, a second name of a file of the user's, a file of another user that
// anyone may write. `untouched` says whether what it leads to was left alone.
struct NotAFile {
    const char* label;
    const char* kind;
    std::function<void(const QString& path, const QString& folder)> make;
    std::function<bool(const QString& folder)> untouched;
    bool needsRoot = false; // only root makes a file of another user
};

const NotAFile notFiles[] = {
    {"a link to a file of the user's", "a link",
     [](const QString& path, const QString& folder) {
         writeFile(folder + "/notes.txt", "my own notes\n");
         QFile::link(folder + "/notes.txt", path);
     },
     userNotes},
    {"a hard link to a file of the user's", "a file that has another name as well",
     [](const QString& path, const QString& folder) {
         writeFile(folder + "/notes.txt", "my own notes\n");
         ::link(QFile::encodeName(folder + "/notes.txt").constData(),
                QFile::encodeName(path).constData());
     },
     userNotes},
    {"a file of another user that anyone may write", "a file of another user",
     [](const QString& path, const QString&) {
         writeFile(path, "my own notes\n");
         ::chmod(QFile::encodeName(path).constData(), 0666);
         setOwner(path, otherUser);
     },
     [](const QString& folder) {
         const auto files = QDir(folder).entryInfoList(QDir::Files);
         const auto others = std::count_if(files.begin(), files.end(), [](const QFileInfo& file) {
             return file.ownerId() == otherUser;
         });
         return others == 1 && std::all_of(files.begin(), files.end(), [](const QFileInfo& file) {
                    return file.ownerId() != otherUser ||
                           contents(file.filePath()) == "my own notes\n";
                });
     },
     true},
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
    explicit PipeReader(const QString& path) {
        struct stat found {};
        if (::lstat(QFile::encodeName(path).constData(), &found) == 0 && S_ISFIFO(found.st_mode))
            fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    }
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
    int fd = -1;
};

// Anything at the log's place that is no regular file of the user's own, found as the log is
// claimed before its first line or come there while it runs, is set aside beside it, as it is,
// with one line on standard error: it is never followed into a file of the user's, written
// through or into, nor waited for as a pipe, and the log starts afresh there with its line.
TEST(Log, WhatIsNotAFileAtTheLogsPlaceIsSetAside) {
    struct Finding {
        const char* when;
        std::function<void(const QString& path)> before; // the thing is made after it
        std::function<void(const QString& path)> find;
    };
    const Finding findings[] = {
        {"claimed before the first line", [](const QString&) {},
         [](const QString& path) {
             EXPECT_TRUE(Log::claim(path));
             Log::append(path, "a line\n");
         }},
        {"come there while it runs",
         [](const QString& path) {
             Log::append(path, "earlier\n");
             QFile::remove(path);
         },
         [](const QString& path) {
             Log::append(path, "a line\n");
         }},
    };
    for (const auto& finding : findings) {
        for (const auto& thing : notFiles) {
            SCOPED_TRACE(std::string(finding.when) + ": " + thing.label);
            if (thing.needsRoot && !runsAsRoot())
                continue;
            QTemporaryDir folder;
            const QString path = folder.path() + "/Tavrin.log";
            finding.before(path);
            thing.make(path, folder.path());
            struct stat made {};
            ::lstat(QFile::encodeName(path).constData(), &made);
            PipeReader reader(path);
            testing::internal::CaptureStderr();
            finding.find(path);
            const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
            EXPECT_TRUE(reader.gotNothing());
            EXPECT_TRUE(said.startsWith("Tavrin: the log's place " + path + " holds " + thing.kind +
                                        ", not a file of its own; it is kept as "
                                        "Tavrin.log.unusable-"))
                << said.toStdString();
            EXPECT_EQ(said.count('\n'), 1);
            const QStringList aside =
                QDir(folder.path())
                    .entryList({"Tavrin.log.unusable-*"}, QDir::AllEntries | QDir::System);
            ASSERT_EQ(aside.size(), 1);
            struct stat kept {};
            ::lstat(QFile::encodeName(folder.filePath(aside[0])).constData(), &kept);
            EXPECT_EQ(kept.st_ino, made.st_ino) << "set aside as it was";
            EXPECT_EQ(contents(path), "a line\n");
            if (thing.untouched) {
                EXPECT_TRUE(thing.untouched(folder.path()));
            }
        }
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

#include "Platform/Log.h"

#include "Platform/Application.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Paths.h"
#include "Runtime/PrivateFiles.h"
#include "Runtime/Regex.h"
#include "Runtime/Scheduler.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/SetAside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace Variant {

bool isTest() {
    static const bool test = Platform::application().bundleIdentifier().endsWith(".test");
    return test;
}

} // namespace Variant

namespace Log {

namespace {

SerialQueue& queue() {
    static SerialQueue instance;
    return instance;
}

std::atomic<bool> fileKept = true;

} // namespace

QString locate(const QString& folder, bool testBuild) {
    if (testBuild)
        return folder + "/Tavrin-Test.log";
    const QString path = folder + "/Tavrin.log";
    const QString former = folder + "/Corvane.log";
    if (!QFile::exists(path) && QFile::exists(former))
        QFile::rename(former, path);
    return path;
}

namespace {

bool toTerminal() {
    static const bool terminal = isatty(STDERR_FILENO);
    return terminal;
}

void sendToSyslog(const QString& message) {
    static const bool opened = (openlog("tavrin", LOG_PID, LOG_USER), true);
    (void)opened;
    syslog(LOG_INFO, "app: %s", message.toUtf8().constData());
}

// The platform's unified log: the terminal when there is one, else syslog.
void sendToSystemLog(const QString& message) {
    if (toTerminal())
        Runtime::printErrorLine("tavrin: " + message);
    else
        sendToSyslog(message);
}

} // namespace

QString url() {
    if (!fileKept)
        return {};
    static const QString path = [] {
        const QString located = locate(Runtime::Paths::stateFolder(), Variant::isTest());
        return claim(located) ? located : QString();
    }();
    return path;
}

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What stands at `path` when it is no file of the user's own, for a person; nothing when it is
// one or nothing is there. A link is what it is, never what it leads to.
std::optional<QString> notItsOwn(const QString& path) {
    struct stat found {};
    if (::lstat(QFile::encodeName(path).constData(), &found) != 0)
        return std::nullopt;
    if (S_ISREG(found.st_mode))
        return Runtime::PrivateFiles::notOwn(found);
    if (S_ISLNK(found.st_mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(found.st_mode))
        return QStringLiteral("a named pipe");
    if (S_ISDIR(found.st_mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(found.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

void sayOnStandardError(const QString& line) {
    Runtime::printErrorLine("Tavrin: " + line);
}

QString holding(const QString& path, const QString& found) {
    return "the log's place " + path + " holds " + found + ", not a file of its own";
}

// Sets aside `found`, what stands at the log's place `path`, saying so; false when it cannot be
// moved.
bool setAside(const QString& path, const QString& found) {
    const auto aside = Runtime::setAside(path, "unusable");
    if (aside)
        sayOnStandardError(holding(path, found) + "; it is kept as " +
                           QFileInfo(*aside).fileName() + " and the log starts afresh.");
    return aside.has_value();
}

} // namespace

bool claim(const QString& path) {
    const auto found = notItsOwn(path);
    if (!found || setAside(path, *found))
        return true;
    sayOnStandardError(holding(path, *found) + ", and it cannot be moved aside (" +
                       systemReason(errno) + "); this run logs to the system log alone.");
    return false;
}

void writeNoFile() {
    fileKept = false;
}

QString oneLine(const QString& message) {
    static const Regex lineBreak(
        uR"([ \t\n\x0B\f\r]*[\n\r\v\f\x{85}\x{2028}\x{2029}][ \t\n\x0B\f\r]*)");
    if (!lineBreak.contains(message))
        return message;
    QStringList pieces = lineBreak.split(message);
    pieces.removeIf([](const QString& piece) { return piece.isEmpty(); });
    return pieces.join(QStringLiteral(" \u23CE "));
}

QByteArray line(const QDateTime& time, const QString& message) {
    return (time.toUTC().toString(Qt::ISODate) + " " + oneLine(message) + "\n").toUtf8();
}

namespace {

// Appends the whole text or nothing, so a full disk leaves no torn line behind, and only to a
// regular file of the user's own: a link is not followed, a file of another user or one that has
// another name as well (a hard link to any file of the user's) is not written into, and a named
// pipe or a device is neither waited for nor written to, since nothing may ever read it.
std::optional<QString> appendWhole(const QString& path, bool fresh, const QByteArray& bytes) {
    const int file = ::open(
        QFile::encodeName(path).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (file < 0)
        return errno == ELOOP ? QStringLiteral("it is a link") : systemReason(errno);
    struct stat opened {};
    std::optional<QString> error;
    if (::fstat(file, &opened) != 0)
        error = systemReason(errno);
    else if (!S_ISREG(opened.st_mode))
        error = QStringLiteral("it is not a regular file");
    else if (const auto other = Runtime::PrivateFiles::notOwn(opened))
        error = "it is " + *other;
    else if (fresh)
        ::fchmod(file, 0600);
    for (qsizetype done = 0; !error && done < bytes.size();) {
        const ssize_t written =
            ::write(file, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno != EINTR) {
            error = systemReason(errno);
            [[maybe_unused]] const int kept = ::ftruncate(file, opened.st_size);
        }
        done += std::max<ssize_t>(written, 0);
    }
    ::close(file);
    return error;
}

// A full disk leaves room in the last block of the log for a short line now and then, but no
// filesystem's block holds this much: once the log has written it since the person was told
// why nothing is being logged, the disk has had room again.
constexpr qint64 roomAgain = 64 * 1024;

// The lines that could not be written into the file at `path` since the last one that was, and
// why the first of them could not; why the person was last told nothing is being logged, and
// what the log has written since.
struct Gap {
    std::mutex lock;
    QString path;
    qint64 lost = 0;
    QString why;
    QString told;
    qint64 writtenSinceTold = 0;
};

Gap& gap() {
    static Gap instance;
    return instance;
}

// The line that tells of the lines missing before it, stamped as the line it comes before.
QByteArray gapNote(const QByteArray& next, qint64 lost, const QString& why) {
    const QString count =
        lost == 1 ? QStringLiteral("1 line is") : QString::number(lost) + " lines are";
    const QString note =
        "log: " + count + " missing before this one: the log could not be written (" + why + ")";
    return next.left(next.indexOf(' ') + 1) + note.toUtf8() + "\n";
}

} // namespace

void append(const QString& path, const QByteArray& bytes) {
    Gap& missing = gap();
    const std::lock_guard guard(missing.lock);
    if (missing.path != path) {
        missing.path = path;
        missing.lost = 0;
        missing.told.clear();
    }
    struct stat found {};
    bool fresh = ::lstat(QFile::encodeName(path).constData(), &found) != 0;
    // What came to stand at the log's place after it was claimed is set aside as the claim sets
    // it aside.
    const auto other = fresh ? std::nullopt : notItsOwn(path);
    if (other)
        fresh = setAside(path, *other);
    else if (!fresh && found.st_size > sizeLimit)
        fresh = ::unlink(QFile::encodeName(path).constData()) == 0;
    if (fresh)
        Runtime::PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
    const QByteArray written =
        missing.lost > 0 ? gapNote(bytes, missing.lost, missing.why) + bytes : bytes;
    const auto error = appendWhole(path, fresh, written);
    if (!error) {
        missing.lost = 0;
        missing.writtenSinceTold += written.size();
        if (missing.writtenSinceTold > roomAgain)
            missing.told.clear();
        return;
    }
    // Every line tries the file again; the person is told once per stretch of failures, on
    // standard error whatever it is, since the log cannot carry news of its own failure, and
    // the first line the file takes again tells of the gap. A stretch for the reason just told,
    // without room since, is the same full disk.
    if (missing.lost++ > 0)
        return;
    missing.why = *error;
    if (missing.told == *error)
        return;
    missing.told = *error;
    missing.writtenSinceTold = 0;
    const QString said =
        "nothing is being logged: " + path + " cannot be written (" + *error + ").";
    sayOnStandardError(said);
    if (!toTerminal())
        sendToSyslog(said);
}

void info(const QString& message) {
    sendToSystemLog(oneLine(message));
    const QString path = url();
    if (path.isEmpty())
        return;
    const QByteArray bytes = line(Runtime::scheduler().date(), message);
    queue().async([path, bytes] { append(path, bytes); });
}

void flush() {
    queue().drain();
}

} // namespace Log

#include "Speech/Linux/ModelLock.h"

#include "Platform/Log.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace Platform::Linux::ModelLock {

namespace {

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000, 'g', 3) + " s";
}

} // namespace

std::optional<QString> refusal(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT
                   ? std::nullopt
                   : std::optional<QString>("it cannot be looked at (" +
                                            QString::fromLocal8Bit(std::strerror(errno)) + ")");
    if (S_ISREG(status.st_mode))
        return std::nullopt;
    return "it is " + kindOf(status.st_mode) + ", not a lock file";
}

Taken take(const QString& path, std::chrono::milliseconds limit) {
    Taken taken;
    if (const auto refused = refusal(path)) {
        taken.why = *refused;
    } else {
        auto lock = std::make_unique<QLockFile>(path);
        if (lock->tryLock(limit))
            taken.lock = std::move(lock);
        else if (lock->error() == QLockFile::LockFailedError)
            taken.why = "another process still held it after " + seconds(limit);
        else
            taken.why = QStringLiteral("it cannot be written");
    }
    if (!taken.lock)
        Log::info("model: couldn't take the lock " + path + " (" + taken.why + ")");
    return taken;
}

} // namespace Platform::Linux::ModelLock

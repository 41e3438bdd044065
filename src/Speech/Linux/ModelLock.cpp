#include "Speech/Linux/ModelLock.h"

#include "Platform/Log.h"
#include "Speech/Linux/FileKind.h"

#include <QFile>
#include <QHash>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace Speech::Linux::ModelLock {

namespace {

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000, 'g', 3) + " s";
}

// A lock file as one holder made it: another holder makes a file of its own.
struct Identity {
    ino_t inode = 0;
    qint64 changed = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_ino,
                    qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

// The locks another process kept past a whole wait, as they were then: the same holder is not
// waited for again, so that the steps of one load, each of which takes the lock, wait for it once
// in all. A lock taken since, or held anew, is waited for as any other.
struct Outwaited {
    std::mutex lock;
    QHash<QString, Identity> held;
};

Outwaited& outwaited() {
    static Outwaited locks;
    return locks;
}

bool outwaitedAlready(const QString& path, const std::optional<Identity>& now) {
    std::lock_guard guard(outwaited().lock);
    const auto found = outwaited().held.constFind(path);
    return now && found != outwaited().held.constEnd() && *found == *now;
}

void noteOutwaited(const QString& path, const std::optional<Identity>& held) {
    std::lock_guard guard(outwaited().lock);
    if (held)
        outwaited().held.insert(path, *held);
    else
        outwaited().held.remove(path);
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
    return "it is " + FileKind::of(status.st_mode) + ", not a lock file";
}

Taken take(const QString& path, std::chrono::milliseconds limit) {
    Taken taken;
    if (const auto refused = refusal(path)) {
        taken.why = *refused;
    } else {
        auto lock = std::make_unique<QLockFile>(path);
        const bool again = outwaitedAlready(path, identityOf(path));
        if (lock->tryLock(again ? std::chrono::milliseconds(0) : limit))
            taken.lock = std::move(lock);
        else if (lock->error() == QLockFile::LockFailedError && again)
            taken.why =
                "another process still holds it, as it did after a wait of " + seconds(limit);
        else if (lock->error() == QLockFile::LockFailedError)
            taken.why = "another process still held it after " + seconds(limit);
        else
            taken.why = QStringLiteral("it cannot be written");
        if (taken.lock)
            noteOutwaited(path, std::nullopt);
        else if (!again && lock->error() == QLockFile::LockFailedError)
            noteOutwaited(path, identityOf(path));
    }
    if (!taken.lock)
        Log::info("model: couldn't take the lock " + path + " (" + taken.why + ")");
    return taken;
}

} // namespace Speech::Linux::ModelLock

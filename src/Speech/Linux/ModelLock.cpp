#include "Speech/Linux/ModelLock.h"

#include "Platform/Log.h"
#include "Speech/Linux/FileKind.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <cerrno>
#include <condition_variable>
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

// Whether the application quits, which every wait looks at.
struct Quitting {
    std::mutex lock;
    std::condition_variable changed;
    bool now = false;
};

Quitting& quitting() {
    static Quitting state;
    return state;
}

// A free look at the lock now and then until `limit`; false at once when the lock cannot be
// written, and once the application quits.
bool takenWithin(QLockFile& lock, std::chrono::milliseconds limit) {
    using namespace std::chrono_literals;
    const QDeadlineTimer deadline(limit);
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        std::unique_lock guard(quitting().lock);
        const auto pause =
            std::min<std::chrono::nanoseconds>(100ms, deadline.remainingTimeAsDuration());
        if (quitting().changed.wait_for(guard, pause, [] { return quitting().now; }))
            return false;
    }
}

bool stoppedNow() {
    std::lock_guard guard(quitting().lock);
    return quitting().now;
}

} // namespace

void stopWaits() {
    {
        std::lock_guard guard(quitting().lock);
        quitting().now = true;
    }
    quitting().changed.notify_all();
}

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
        const bool waits = !again && !stoppedNow();
        if (takenWithin(*lock, waits ? limit : std::chrono::milliseconds(0)))
            taken.lock = std::move(lock);
        else if (lock->error() == QLockFile::LockFailedError && stoppedNow()) {
            taken.why = QStringLiteral("the application is quitting");
            taken.stopped = true;
        } else if (lock->error() == QLockFile::LockFailedError && again)
            taken.why =
                "another process still holds it, as it did after a wait of " + seconds(limit);
        else if (lock->error() == QLockFile::LockFailedError)
            taken.why = "another process still held it after " + seconds(limit);
        else
            taken.why = QStringLiteral("it cannot be written");
        if (taken.lock)
            noteOutwaited(path, std::nullopt);
        else if (!again && !taken.stopped && lock->error() == QLockFile::LockFailedError)
            noteOutwaited(path, identityOf(path));
    }
    if (!taken.lock)
        Log::info("model: couldn't take the lock " + path + " (" + taken.why + ")");
    return taken;
}

} // namespace Speech::Linux::ModelLock

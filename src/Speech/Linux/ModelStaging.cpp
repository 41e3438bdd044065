#include "Speech/Linux/ModelStaging.h"

#include "Speech/Linux/ModelLock.h"
#include "Speech/Linux/ModelManifest.h"
#include "Speech/Linux/ModelTrial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Speech::Linux {

namespace {

constexpr int nameAttempts = 16;
const QString partialMark = QStringLiteral(".partial-");

QString randomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QChar(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

// A lock whose holder is known by its process alone: a fetch may run for many minutes. Nothing
// where the lock's path holds something that is no lock file.
std::unique_ptr<QLockFile> lockFor(const QString& stagingFolder) {
    const QString path = stagingFolder + ".lock";
    if (ModelLock::refusal(path))
        return nullptr;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

// A folder is as open as its parent, but never writable by others.
QFileDevice::Permissions closedToWriters(QFileDevice::Permissions permissions) {
    return permissions & ~(QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

// Empties the way for a set-aside at `aside`. An older set-aside, a real folder of this user's,
// is removed; anything else there (a link, which removing would follow into the folder it
// names, a file, someone else's folder) is renamed out of the way and kept. False when the way
// stays blocked.
bool clearAside(const QString& aside) {
    const QByteArray path = QFile::encodeName(aside);
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return errno == ENOENT;
    if (S_ISDIR(status.st_mode) && status.st_uid == ::geteuid())
        return QDir(aside).removeRecursively();
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const QByteArray kept = QFile::encodeName(aside + "." + randomSuffix());
        struct stat taken {};
        if (::lstat(kept.constData(), &taken) == 0)
            continue;
        // Never over something that came there meanwhile, where the filesystem can promise it.
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, kept.constData(), RENAME_NOREPLACE) ==
            0)
            return true;
        if (errno == EINVAL)
            return ::rename(path.constData(), kept.constData()) == 0;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

const QString ModelStaging::marker = QStringLiteral(".tavrin-staging");

ModelStaging::ModelStaging(const QString& parent, const QString& modelName) {
    for (int attempt = 0; attempt < nameAttempts && folder.isEmpty(); ++attempt) {
        const QString candidate = parent + "/." + modelName + partialMark + randomSuffix();
        auto candidateLock = lockFor(candidate);
        if (!candidateLock || !candidateLock->tryLock(0))
            continue;
        if (QDir().mkdir(candidate)) {
            lock = std::move(candidateLock);
            folder = candidate;
        }
    }
    const auto cannotWrite = [&] {
        return ModelStoreError(ModelFailure::cannotWrite, "Couldn't write " + parent + ".");
    };
    if (folder.isEmpty())
        throw cannotWrite();
    if (QFile mark(folder + "/" + marker); !mark.open(QIODevice::WriteOnly)) {
        QDir(folder).removeRecursively();
        throw cannotWrite();
    }
    // The model's folder is as readable as its neighbours once it is moved into place.
    QFile::setPermissions(folder, closedToWriters(QFileInfo(parent).permissions()));
}

ModelStaging::~ModelStaging() {
    QDir(folder).removeRecursively();
}

void ModelStaging::sweep(const QString& parent, const QString& modelName) {
    const QDir models(parent);
    const auto found = models.entryInfoList({"." + modelName + partialMark + "*"},
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& staging : found) {
        const QFileInfo mark(staging.filePath() + "/" + marker);
        if (staging.isSymLink() || !mark.isFile() || mark.isSymLink())
            continue;
        auto lock = lockFor(staging.filePath());
        if (!lock || !lock->tryLock(0))
            continue;
        QDir(staging.filePath()).removeRecursively();
        lock->unlock();
    }
}

QString ModelStaging::asideFolder(const QString& folder) {
    const QFileInfo model(folder);
    return model.path() + "/." + model.fileName() + ".damaged";
}

std::optional<QString> ModelStaging::setAside(ModelKind kind, const QString& folder) {
    const QString aside = asideFolder(folder);
    const QString inside = QFileInfo(folder).canonicalFilePath() + "/";
    // Where nothing can be kept, the damaged files still go: a fetch must not find them in place.
    const bool keep = clearAside(aside);
    bool kept = false;
    for (const auto& path : modelFiles(kind) + QStringList{ModelManifest::fileName}) {
        const QString from = folder + "/" + path;
        // A file reached through a linked folder belongs to someone else: it stays where it is.
        if (!QFileInfo::exists(from) || !QFileInfo(from).canonicalFilePath().startsWith(inside))
            continue;
        const QString to = aside + "/" + path;
        if (keep && QDir().mkpath(QFileInfo(to).path()) && QFile::rename(from, to))
            kept = true;
        else
            QFile::remove(from);
    }
    // What was noted of the files where they were goes with them.
    for (const auto& record : {ModelTrial::recordName, ModelTrial::refusalRecordName})
        QFile::remove(folder + "/" + record);
    return kept ? std::optional(aside) : std::nullopt;
}

} // namespace Speech::Linux

/*
 * Takes the permission bits of group and others off files and folders, for one path at a time or
 * in a sweep over the application's folders. What already exists goes through one helper, after a
 * check of what kind of entry it is; a folder just made is given its mode outright.
 */
#include "Runtime/PrivateFiles.h"

#include "Runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace Runtime::PrivateFiles {

namespace {

constexpr auto othersBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;

// Takes away what others may do and nothing else: a file its user closed stays closed.
void closeToOthers(const QFileInfo& info) {
    const auto permissions = info.permissions();
    // 0644 becomes 0600, while 0400 has no such bit and is not written at all.
    if (permissions & othersBits)
        QFile::setPermissions(info.filePath(), permissions & ~othersBits);
}

void closeFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir() && !info.isSymLink())
        closeToOthers(info);
}

void closeFilesIn(const QString& folder) {
    const auto files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : files)
        restrict(file.filePath());
}

} // namespace

bool makeFolder(const QString& folder) {
    // Asked before mkpath, which also succeeds for a folder that is already there and so cannot
    // tell the two cases apart.
    const bool made = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        return false;
    if (made)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    else
        closeFolder(folder);
    return true;
}

std::optional<QString> notOwn(const struct stat& file) {
    if (file.st_uid != ::geteuid())
        return QStringLiteral("a file of another user");
    if (file.st_nlink > 1)
        return QStringLiteral("a file that has another name as well");
    return std::nullopt;
}

void restrict(const QString& path) {
    struct stat found {};
    // lstat describes a symbolic link itself, so a link fails S_ISREG and the file it names keeps
    // its mode.
    if (::lstat(QFile::encodeName(path).constData(), &found) == 0 && S_ISREG(found.st_mode) &&
        !notOwn(found))
        closeToOthers(QFileInfo(path));
}

void mend() {
    for (const QString& folder : {Paths::settingsFolder(), Paths::stateFolder()}) {
        closeFolder(folder);
        closeFilesIn(folder);
    }
    closeFolder(Paths::dataFolder());
}

} // namespace Runtime::PrivateFiles

#include "Runtime/PrivateFiles.h"

#include "Runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Platform::PrivateFiles {

namespace {

constexpr auto ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto ownerFolder = ownerFile | QFileDevice::ExeOwner;

void closeFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir() && !info.isSymLink())
        QFile::setPermissions(folder, ownerFolder);
}

void closeFilesIn(const QString& folder) {
    const auto files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : files)
        restrict(file.filePath());
}

} // namespace

bool makeFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    closeFolder(folder);
    return true;
}

void restrict(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isSymLink())
        QFile::setPermissions(path, ownerFile);
}

void mend() {
    for (const QString& folder : {Paths::settingsFolder(), Paths::stateFolder()}) {
        closeFolder(folder);
        closeFilesIn(folder);
    }
    closeFolder(Paths::dataFolder());
}

} // namespace Platform::PrivateFiles

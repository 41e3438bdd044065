#include "Runtime/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Runtime::Resources {

namespace {

QString& replaced() {
    static QString folder;
    return folder;
}

} // namespace

QString resourcesFolder() {
    if (!replaced().isEmpty())
        return replaced();
    // Canonical, so that files kept beside the resources (the shipped corpus) are found beside
    // the folder the build tree's link points to.
    const QString beside = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {beside + "/resources", beside + "/../share/tavrin/resources"})
        if (QFileInfo(candidate).isDir())
            return QDir(candidate).canonicalPath();
    return beside + "/../share/tavrin/resources";
}

bool runsFromBuildTree() {
    return QFileInfo(QCoreApplication::applicationDirPath() + "/resources").isDir();
}

void setResourcesFolder(const QString& folder) {
    replaced() = folder;
}

std::optional<QString> resourcePath(const QString& name, const QString& extension,
                                    const QString& subdirectory) {
    const QString path = resourcesFolder() + "/" + subdirectory + "/" + name + "." + extension;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace Runtime::Resources

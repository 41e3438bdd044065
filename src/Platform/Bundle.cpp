/*
 * Finds the resources folder afresh on each call, so a change through setResourcesFolder shows in
 * the next lookup.
 */
#include "Platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Platform::Bundle {

namespace {

QString& replaced() {
    static QString folder;
    return folder;
}

} // namespace

QString resourcesFolder() {
    if (!replaced().isEmpty())
        return replaced();
    const QString beside = QCoreApplication::applicationDirPath();
    // The first existing folder wins. An executable in /usr/bin without a folder beside it gets
    // /usr/share/tavrin/resources, as absolutePath resolves the "..".
    for (const QString& candidate : {beside + "/resources", beside + "/../share/tavrin/resources"})
        if (QFileInfo(candidate).isDir())
            return QDir(candidate).absolutePath();
    // Fixed at build time and returned without checking that it exists.
    return QStringLiteral(TAVRIN_SOURCE_DIR "/resources");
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

} // namespace Platform::Bundle

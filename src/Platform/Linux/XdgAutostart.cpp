/*
 * Keeps the login item as a single desktop file whose presence is the whole state: status looks
 * for it, registerApp writes it and unregisterApp removes it, all at the path entryPath gives.
 */
#include "Platform/Linux/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace Platform::Linux {

namespace {

// Desktop-entry values escape spaces and the few characters the format reserves.
QString quotedExec(const QString& path) {
    QString quoted = path;
    // The backslash has to come first: later in the list it would double the backslashes just put
    // before the other characters.
    for (const char* reserved : {"\\", "\"", "`", "$"})
        quoted.replace(reserved, QString("\\") + reserved);
    // A lone percent sign starts a field code in Exec, so a folder named 50% is written 50%%.
    quoted.replace("%", "%%");
    return '"' + quoted + '"';
}

} // namespace

QString XdgAutostart::entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/autostart/tavrin.desktop";
}

LoginItems::Status XdgAutostart::status() const {
    return QFile::exists(entryPath()) ? Status::enabled : Status::notRegistered;
}

std::optional<QString> XdgAutostart::registerApp() {
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QString("couldn't make the autostart folder");
    // The text goes to a temporary file that commit renames into place, so a failed write leaves
    // an earlier entry whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QString entry = "[Desktop Entry]\nType=Application\nName=Tavrin\nExec=" +
                          quotedExec(QCoreApplication::applicationFilePath()) +
                          "\nX-GNOME-Autostart-enabled=true\n";
    file.write(entry.toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> XdgAutostart::unregisterApp() {
    QFile file(entryPath());
    // An entry that is already gone counts as success.
    if (!file.exists() || file.remove())
        return std::nullopt;
    return file.errorString();
}

} // namespace Platform::Linux

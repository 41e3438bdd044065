/*
 * Moves a bundle that still carries a former name to its current one, in two launches tied
 * together by one stored setting. The first works out the target, renames the bundle, records
 * whether open at login was on, schedules a reopen and terminates. The next launch finds the
 * record, removes it and registers the login item again. If a check or the move itself fails,
 * nothing is stored and the copy runs on under its old name.
 */
#include "App/AppRename.h"

#include "Platform/Application.h"
#include "Platform/Log.h"
#include "Platform/LoginItems.h"
#include "Platform/SettingsStore.h"
#include "Runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace AppRename {

namespace {

// Present means a move took place; the value says whether open at login was on before it.
const QString reRegisterKey = "renameReRegisterLogin";

bool hasFormerName(const QString& name) {
    return name.contains("Corvane") || name.contains("Wispen");
}

bool inApplicationsFolder(const QString& folder) {
    return folder == "/Applications" || folder == Runtime::Paths::homeFolder() + "/Applications";
}

} // namespace

std::optional<QString> plannedTarget(bool log) {
    const QString current = QDir::cleanPath(Platform::application().bundlePath());
    const QFileInfo currentInfo(current);
    const QString currentName = currentInfo.fileName();
    const auto bundleName = Platform::application().infoValue("CFBundleName");
    if (!bundleName || bundleName->isEmpty())
        return std::nullopt;
    const QString folder = currentInfo.path();
    const QString target = folder + "/" + *bundleName + ".app";
    const QString targetName = *bundleName + ".app";
    if (currentInfo.suffix() != "app" || currentName == targetName || !hasFormerName(currentName) ||
        !inApplicationsFolder(folder) || current.contains("/AppTranslocation/"))
        return std::nullopt;
    // Renaming changes the folder's entries, so the folder's permission counts, not the bundle's.
    if (!QFileInfo(folder).isWritable()) {
        if (log)
            Log::info("rename: " + folder + " isn't writable, staying " + currentName);
        return std::nullopt;
    }
    if (QFileInfo::exists(target)) {
        if (log)
            Log::info("rename: " + targetName + " already exists, staying " + currentName);
        return std::nullopt;
    }
    return target;
}

bool renameIfNeeded() {
    const auto target = plannedTarget(true);
    if (!target)
        return false;
    auto& app = Platform::application();
    const QString current = QDir::cleanPath(app.bundlePath());
    const QString currentName = QFileInfo(current).fileName();
    const QString targetName = QFileInfo(*target).fileName();
    // Asked before the move, while the bundle is still at its registered place.
    const bool openAtLogin =
        Platform::loginItems().status() == Platform::LoginItems::Status::enabled;
    if (std::rename(QFile::encodeName(current).constData(),
                    QFile::encodeName(*target).constData()) != 0) {
        Log::info("rename: couldn't move " + currentName + " to " + targetName + ": " +
                  QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    Platform::standardDefaults()->set(reRegisterKey, openAtLogin);
    Log::info("rename: " + currentName + " is now " + targetName +
              ", reopening (open at login was " + (openAtLogin ? "on" : "off") + ")");
    // The second's pause gives this process time to end. The path goes in as $0, so blanks or
    // quotes in it need no escaping.
    if (const auto error =
            app.startProcess("/bin/sh", {"-c", "sleep 1; /usr/bin/open \"$0\"", *target}))
        Log::info("rename: couldn't schedule the reopen: " + *error);
    app.terminate();
    return true;
}

void finishIfNeeded() {
    const auto defaults = Platform::standardDefaults();
    if (!defaults->has(reRegisterKey))
        return;
    const bool reRegister = defaults->boolean(reRegisterKey);
    // Removed before registering is tried, so a failure is logged once and not repeated at later
    // launches.
    defaults->remove(reRegisterKey);
    if (!reRegister)
        return;
    auto& items = Platform::loginItems();
    items.unregisterApp();
    if (const auto error = items.registerApp()) {
        Log::info("rename: couldn't turn open at login back on: " + *error);
        return;
    }
    Log::info("rename: open at login now points at " +
              QFileInfo(QDir::cleanPath(Platform::application().bundlePath())).fileName());
}

} // namespace AppRename

/*
 * Derives three application folders from environment variables, read again on each call with
 * nothing cached; one helper serves them all and falls back to a place below the home folder.
 */
#include "Runtime/Paths.h"

#include <QDir>
#include <QtGlobal>

namespace Runtime::Paths {

namespace {
QString xdgFolder(const char* variable, const char* fallbackBelowHome) {
    // XDG says a relative value is invalid and must be ignored.
    const QString value = qEnvironmentVariable(variable);
    // With XDG_STATE_HOME unset, empty or "state" and HOME=/home/u, the result is
    // "/home/u/.local/state/tavrin".
    const QString base = !value.isEmpty() && QDir::isAbsolutePath(value)
                             ? value
                             : homeFolder() + "/" + fallbackBelowHome;
    return base + "/tavrin";
}
} // namespace

QString homeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString settingsFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}
QString stateFolder() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}
QString dataFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace Runtime::Paths

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Platform::Linux {

// How a desktop file starts its application: the words of its "Exec" line, unquoted as the
// desktop-entry format quotes them, with the files given where the line asks for them ("%f",
// "%F", "%u", "%U") and every other field code dropped. Run directly, never through a shell.
namespace DesktopLaunch {

// The "Exec" line of the "Desktop Entry" group; nothing when the file has none.
std::optional<QString> execLine(const QString& desktopFile);
// The program and its arguments; empty when the line holds no program.
QStringList command(const QString& exec, const QStringList& files);

} // namespace DesktopLaunch

} // namespace Platform::Linux

#pragma once

#include <QString>
#include <optional>

// Moves a copy still installed under a former name to the current name at launch, carrying
// the open-at-login registration over to the moved copy.
namespace AppRename {

// True when the bundle was moved and the application is terminating: the caller must do
// nothing more. False when no rename applies or the move failed.
bool renameIfNeeded();

// After a rename, points open at login at the moved bundle; does nothing on other launches.
void finishIfNeeded();

// Where the bundle would go, or nothing when no rename applies; with `log`, the reasons for
// staying put that a user could act on are logged.
std::optional<QString> plannedTarget(bool log);

} // namespace AppRename

#pragma once

#include "Platform/Workspace.h"

namespace Platform::Linux {

// The application in front, from the window manager's active window (EWMH): its process, its
// GTK application id or window class, and the desktop file that names it.
class EwmhWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override;
};

// What a desktop file says of an application.
struct DesktopEntry {
    QString id;
    QString name;
};

// The desktop file of an application known by its GTK application id, or else by its window
// class and instance name, among the XDG data folders.
std::optional<DesktopEntry> findDesktopEntry(const QString& applicationId, const QString& wmClass,
                                             const QString& wmInstance);

} // namespace Platform::Linux

#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace Platform {

// A running application as the workspace knows it.
struct RunningApplication {
    // The application's identity: its bundle identifier (on Linux its desktop-file id, else its
    // window class).
    std::optional<QString> bundleIdentifier;
    pid_t processIdentifier = 0;
    std::optional<QString> localizedName;
    std::optional<QString> executablePath;

    bool operator==(const RunningApplication&) const = default;
};

// The shared workspace: which application is in front.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The application that receives key presses; nothing when none is in front.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
};

Workspace& workspace();
void setWorkspace(std::unique_ptr<Workspace> replacement);

} // namespace Platform

#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace Platform {

// A running application as the workspace knows it.
struct RunningApplication {
    // The application's identity: its bundle identifier (on Linux its desktop-file id, else its
    // window class).
    std::optional<QString> bundleIdentifier;
    pid_t processIdentifier = 0;
    std::optional<QString> localizedName;
    std::optional<QString> executablePath;
    // Where the application's bundle is; on Linux its desktop file, else its executable's folder.
    std::optional<QString> bundlePath;
    // Whether it is an ordinary windowed application (regular), one without windows of its own
    // in front (accessory), or a background process (prohibited).
    enum class ActivationPolicy { regular, accessory, prohibited };
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool terminated = false;

    bool operator==(const RunningApplication&) const = default;
};

// The shared workspace: the running applications, which one is in front, and its notifications
// of applications launched, quit and activated.
class Workspace {
public:
    enum class Notification {
        didLaunchApplication,
        didTerminateApplication,
        didActivateApplication
    };
    using Observer = std::function<void(Notification)>;
    virtual ~Workspace() = default;

    // The application that receives key presses; nothing when none is in front.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The number the window server gives the window that receives key presses, while that window
    // lasts; nothing when no window has them or it cannot be told.
    virtual std::optional<std::uint64_t> frontmostWindowNumber() { return std::nullopt; }
    // Whether the window with this number is still there; true where that cannot be told.
    virtual bool windowLasts(std::uint64_t number) {
        (void)number;
        return true;
    }
    // The title the window server holds for the window that receives key presses, whether or
    // not its application tells assistive technologies anything; nothing when it has none.
    virtual std::optional<QString> frontmostWindowTitle() { return std::nullopt; }
    // Every running application, in the order the system lists them (oldest first).
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // Where the application with this identity is installed (on Linux its desktop file);
    // nothing when it is not.
    virtual std::optional<QString> urlForApplication(const QString& /*bundleIdentifier*/) {
        return std::nullopt;
    }
    // Opens `documents` with the application at `applicationPath`, or the application alone
    // when there are none; with `activates` it comes to the front (a running application is
    // brought forward rather than started again). `done` hears on the main thread whether the
    // request went out.
    virtual void open(const QStringList& /*documents*/, const QString& /*applicationPath*/,
                      bool /*activates*/, std::function<void(bool)> done) {
        done(false);
    }
    // Opens a web page, a mail message or a file with the user's default application for it.
    // `done` hears on the main thread why nothing opened it, or nothing when it was handed over.
    virtual void openURL(const QUrl& url, std::function<void(std::optional<QString>)> done);
    // Calls `observer` on the main thread for every later notification until removed.
    virtual int addObserver(Observer observer) = 0;
    virtual void removeObserver(int id) = 0;
};

Workspace& workspace();
void setWorkspace(std::unique_ptr<Workspace> replacement);

} // namespace Platform

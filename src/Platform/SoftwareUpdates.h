#pragma once

#include <QString>
#include <memory>

namespace Platform {

// The system's software-update framework: a standard updater controller with its updater and
// user driver, reporting to one delegate. The framework may call the delegate on any thread.
class SoftwareUpdates {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void didFindValidUpdate(const QString& displayVersion) = 0;
        virtual void didNotFindUpdate() = 0;
        virtual bool supportsGentleScheduledUpdateReminders() const = 0;
        virtual bool shouldHandleShowingScheduledUpdate(bool immediateFocus) const = 0;
        virtual void willHandleShowingUpdate() = 0;
    };

    virtual ~SoftwareUpdates() = default;

    // Whether the system has an update framework at all.
    virtual bool present() const = 0;
    // Makes the updater controller for `delegate` (kept, not owned); its updater runs its
    // scheduled checks only when `startUpdater`.
    virtual void makeController(Delegate* delegate, bool startUpdater) = 0;
    // The controller's check-for-updates action, with the framework's own window.
    virtual void checkForUpdates() = 0;
};

SoftwareUpdates& softwareUpdates();
void setSoftwareUpdates(std::unique_ptr<SoftwareUpdates> replacement);

} // namespace Platform

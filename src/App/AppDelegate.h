#pragma once

#include "Model/AppState.h"
#include "Model/PillNotice.h"
#include "Platform/SoftwareUpdates.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;

namespace Platform {
class StatusTray;
}

// The menu-bar application's delegate: it owns the dictation engine and the game guard, builds
// the status item with its menu, the main menu and the Dock menu, wires the notifications and
// the callbacks between them, answers the update framework and runs the start-up sequence.
// Main thread only, except the update framework's callbacks, which hop to it.
class AppDelegate : public QObject, public Platform::SoftwareUpdates::Delegate {
    Q_OBJECT

public:
    // What the delegate drives of the dictation controller.
    class Dictation {
    public:
        virtual ~Dictation() = default;
        virtual AppState& state() = 0;
        virtual void start() = 0;
        // Registers the talk key again when Accessibility trust changed since the last look.
        virtual void refreshIfTrustChanged() = 0;
        virtual void setPaused(const std::optional<QString>& reason) = 0;
        virtual void showNotice(const PillNotice& notice) = 0;
        virtual void setOnPhaseChange(std::function<void(AppState::Phase)> callback) = 0;
        // Ends what runs as the application quits: the recording, the lowered speakers.
        virtual void stopForQuit() = 0;
        // The process ends without a quit, its display perhaps gone: gives back what needs no
        // display (the lowered speakers), touching no window, key or clipboard.
        virtual void stopForExit() = 0;
    };

    // The pause for games and heat.
    class Guard {
    public:
        virtual ~Guard() = default;
        virtual void start() = 0;
        // The current reason becomes the user's override and the guard looks again.
        virtual void resume() = 0;
        virtual void
        setOnChange(std::function<void(const std::optional<QString>& reason)> callback) = 0;
    };

    class SettingsWindow {
    public:
        virtual ~SettingsWindow() = default;
        // `tab` is a tab's stored name.
        virtual void show(const QString& tab) = 0;
    };

    class OnboardingWindow {
    public:
        virtual ~OnboardingWindow() = default;
        virtual void show() = 0;
        // Whether the microphone and Accessibility permissions are both granted.
        virtual bool isComplete() const = 0;
    };

    class BugReportWindow {
    public:
        virtual ~BugReportWindow() = default;
        virtual void show(bool feedback) = 0;
    };

    // The update bookkeeping shared with the settings.
    class UpdateRecord {
    public:
        virtual ~UpdateRecord() = default;
        // The running version on the first launch of a new version, else nothing.
        virtual std::optional<QString> noteLaunch() = 0;
        virtual bool renamedFromCorvane() const = 0;
        virtual std::optional<QString> available() const = 0;
        virtual void setAvailable(const std::optional<QString>& version) = 0;
    };

    // Everything the delegate works with that lives elsewhere. The windows are made on first
    // use; the bug-report window is one shared instance.
    struct Services {
        std::unique_ptr<Dictation> controller;
        std::unique_ptr<Guard> guardian;
        std::function<std::unique_ptr<SettingsWindow>(Dictation&, Guard&)> makeSettings;
        std::function<std::unique_ptr<OnboardingWindow>(Dictation&)> makeOnboarding;
        std::function<BugReportWindow&()> bugReport;
        std::shared_ptr<UpdateRecord> updates;
        // Makes sure the speech model is on disk, fetching it when not.
        std::function<void()> ensureModel;
        // Creates the review prompt, which starts its clock when none is stored.
        std::function<void()> startReviewPrompt;
        // Writes the settings once more where an earlier write failed.
        std::function<void()> saveSettings;
    };

    // The services this build has; the parts not built yet log one line when used and open
    // nothing.
    static Services builtServices();

    explicit AppDelegate(Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Before the event loop runs: asks the desktop to have applications expose themselves.
    void applicationWillFinishLaunching();
    // The start-up sequence, once the event loop runs.
    void applicationDidFinishLaunching();
    // The application is quitting, from the menu or a signal (named, "SIGTERM", when it was one).
    void applicationWillTerminate(const QString& signal = {});
    // The process is ending without a quit: a library ended it, as Qt and Xlib do when the
    // display's connection breaks. What is the user's and needs no display is given back.
    void applicationWillEndUnasked();
    // Refreshes the status menu's titles and visibility; runs each time it opens.
    void menuNeedsUpdate();
    // A new Dock menu on every request.
    std::unique_ptr<QMenu> applicationDockMenu();
    // A click on the Dock icon: settings once set-up is complete, set-up otherwise.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void updateIcon();
    // Regular application when the Dock setting is on, accessory when off.
    void applyDockPolicy(bool activate);

    void openSettings();
    void openOnboarding();
    void reportBug();
    void resumeNow();
    void installUpdate();
    void copyLast();

    void didFindValidUpdate(const QString& displayVersion) override;
    void didNotFindUpdate() override;
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool shouldHandleShowingScheduledUpdate(bool) const override { return true; }
    void willHandleShowingUpdate() override;

    // The application's main menu; "Check for Updates…" only when `offersUpdates`.
    static std::unique_ptr<QMenuBar> mainMenu(AppDelegate* target, bool offersUpdates);

    QMenu* statusMenu() const { return menu.get(); }
    Dictation& dictation() { return *controller; }

    // The settings tab a "CorvaneShowSettings" object names; "shortcut" for anything else.
    static QString settingsTab(const QVariant& object);

private:
    void buildStatusMenu();
    void installEarlyObservers();
    void installLateObservers();
    void announceLaunch();
    void scheduleTrustCheck();
    void exposeApplications();
    void logLaunch();
    bool offersUpdates() const;
    void makeUpdaterOnce();
    SettingsWindow& settings();
    OnboardingWindow& onboarding();
    QString permissionTitle();
    // Runs `work` on the main thread for as long as the delegate lives.
    void onMain(std::function<void(AppDelegate&)> work);

    Platform::StatusTray* statusItem = nullptr;
    std::unique_ptr<Dictation> controller;
    std::unique_ptr<Guard> guardian;
    Services services;
    std::unique_ptr<SettingsWindow> settingsWindow;
    std::unique_ptr<OnboardingWindow> onboardingWindow;
    bool updaterMade = false;
    std::unique_ptr<QMenu> menu;
    QAction* updateItem = nullptr;
    QAction* hintItem = nullptr;
    QAction* lastItem = nullptr;
    QAction* permissionItem = nullptr;
    QAction* pauseItem = nullptr;
};

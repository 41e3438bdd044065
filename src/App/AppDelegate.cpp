/*
 * Runs the desktop application's life: it starts dictation, the pause guard and the tray menu at
 * launch, answers menu choices and notifications, and stops dictation and saves the settings at
 * the end. Small adapters in the anonymous namespace wrap the real controller, guard, windows and
 * shared records behind the delegate's nested interfaces, and builtServices bundles them for the
 * constructor. The tray menu holds little state of its own: its changing items are filled in from
 * the controller's state just before it opens. Settings and onboarding windows are made on first
 * use and then kept. Callbacks that are stored or run later mostly hold a QPointer, so they do
 * nothing once the delegate is gone.
 */
#include "App/AppDelegate.h"

#include "App/AppRename.h"
#include "App/ProgramServices.h"
#include "Dictation/DictationController.h"
#include "Dictation/GameGuard.h"
#include "Dictation/ModelDownload.h"
#include "Feedback/BugReport.h"
#include "Feedback/ReviewPrompt.h"
#include "Model/Notifications.h"
#include "Model/PCKeyNames.h"
#include "Model/Preferences.h"
#include "Model/SettingsSaves.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "Onboarding/BasicSteps.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Pill/PillGlyph.h"
#include "Platform/Accessibility.h"
#include "Platform/Application.h"
#include "Platform/Clipboard.h"
#include "Platform/KeyEvents.h"
#include "Platform/Log.h"
#include "Platform/MenuBar.h"
#include "Platform/StatusTray.h"
#include "Runtime/Scheduler.h"
#include "Settings/GeneralPane.h"
#include "Settings/SettingsWindowController.h"
#include "Text/Trimming.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QWidget>

namespace {

// The tab names a notification may ask for. The first one doubles as the default in settingsTab,
// so the order matters.
const QStringList settingsTabs{"shortcut", "writing", "dictionary", "pill", "general"};
// Seconds from one trust check to the next; see scheduleTrustCheck.
constexpr double trustCheckSeconds = 3.0;
constexpr double launchNoticeSeconds = 2.0;
// Counted in user-perceived characters, not UTF-16 units; see firstCharacters.
constexpr int tooltipLength = 200;

// The review prompt is made at launch; the controller only asks it after a dictation.
DictationController::ReviewPrompt reviewHooks() {
    // Filled by position: is it due, note that it was shown, open it. Swapping two of the last
    // entries would still compile, since both take nothing and return nothing.
    return {[] { return ReviewPrompt::shared().isDue(); },
            [] { ReviewPrompt::shared().noteShown(); },
            [] {
                ReviewPrompt::shared().open();
            }};
}

// Takes the services by value, so only this copy gets the review hooks before it is handed to the
// controller.
DictationController::Services withReviews(DictationController::Services services) {
    services.reviews = reviewHooks();
    return services;
}

// Lets the delegate drive the real controller through its Dictation interface. Each call is passed
// straight on, so the delegate can be given another implementation in its Services.
class ControllerDictation : public AppDelegate::Dictation {
public:
    ControllerDictation() : controller(withReviews(ProgramServices::dictation())) {}
    AppState& state() override { return controller.state; }
    void start() override { controller.start(); }
    void refreshIfTrustChanged() override { controller.refreshIfTrustChanged(); }
    void setPaused(const std::optional<QString>& reason) override { controller.setPaused(reason); }
    void showNotice(const PillNotice& notice) override { controller.showNotice(notice); }
    void setOnPhaseChange(std::function<void(AppState::Phase)> callback) override {
        controller.onPhaseChange = std::move(callback);
    }
    void stopForQuit() override { controller.stopForQuit(); }
    void stopForExit() override { controller.stopForExit(); }
    // The concrete controller, beyond the interface, for the settings and set-up windows that are
    // built directly on it.
    DictationController& engine() { return controller; }

private:
    DictationController controller;
};

// Owns the game guard and feeds it the shared preferences. Its change callback gets an optional
// reason, which the delegate passes on to the controller's setPaused.
class PreferencesGuard : public AppDelegate::Guard {
public:
    void start() override { guard.start(); }
    void resume() override { guard.resume(); }
    void setOnChange(std::function<void(const std::optional<QString>&)> callback) override {
        guard.onChange = std::move(callback);
    }
    GameGuard& engine() { return guard; }

private:
    GameGuard guard{ProgramServices::gameGuard(), Preferences::shared()};
};

// Settings window over a controller and guard that it borrows and does not own.
class WindowSettings : public AppDelegate::SettingsWindow {
public:
    WindowSettings(DictationController& controller, GameGuard& guard)
        : window(SettingsModel::over(controller), &guard) {}
    // A name that settingsTabFromRaw does not know opens the shortcut tab, so a bad name still
    // shows the window.
    void show(const QString& tab) override {
        window.show(settingsTabFromRaw(tab).value_or(SettingsTab::shortcut));
    }

private:
    SettingsWindowController window;
};

class SetUpWindow : public AppDelegate::OnboardingWindow {
public:
    explicit SetUpWindow(DictationController& controller)
        : engine(engineFor(controller)),
          window(*engine, Preferences::shared(), ModelDownload::shared(), Usage::shared()) {}
    void show() override { window.show(); }
    bool isComplete() const override { return window.isComplete(); }

private:
    // Declared before the window on purpose: members are built in this order and destroyed in
    // reverse, and the window is constructed from *engine. Swapping the two would dereference a
    // pointer not yet set.
    std::unique_ptr<OnboardingModel::Engine> engine;
    OnboardingWindowController window;
};

// Holds nothing itself; the window is the process-wide one, and the flag is passed through
// unchanged.
class SharedBugReport : public AppDelegate::BugReportWindow {
public:
    void show(bool feedback) override { BugReportWindowController::shared().show(feedback); }
};

// Forwards to the shared update record, so what is set here is also seen by other users of
// Updates::shared().
class SharedUpdates : public AppDelegate::UpdateRecord {
public:
    std::optional<QString> noteLaunch() override { return Updates::shared().noteLaunch(); }
    bool renamedFromCorvane() const override { return Updates::shared().renamedFromCorvane(); }
    std::optional<QString> available() const override { return Updates::shared().available(); }
    void setAvailable(const std::optional<QString>& version) override {
        Updates::shared().setAvailable(version);
    }
};

// The first `count` user-perceived characters.
QString firstCharacters(const QString& text, int count) {
    // Walks grapheme boundaries so that a cut never splits a character made of several UTF-16
    // units. For "e" plus a combining accent and a count of 1, the first boundary is 2 and both
    // units stay.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const auto next = finder.toNextBoundary();
        // The finder gives -1 once the text is used up. With "ab" and a count of 200, end goes to
        // 1, then 2, then the loop stops and the whole text is returned.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

// Prefers the desktop theme's icon and falls back to the one from the Qt style when the theme
// lacks that name. It needs a running QApplication for the style.
QIcon menuSymbol(const QString& themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(themeName, QApplication::style()->standardIcon(fallback));
}

QString yesNo(bool value) {
    return value ? "true" : "false";
}

// Edit commands go to the widget with the keyboard focus, as a responder chain would send them.
void sendToFocus(const char* slot) {
    // With no focused widget the command is dropped. The slot is looked up by name at run time, so
    // a widget without such a slot is left unchanged.
    if (auto* widget = QApplication::focusWidget())
        QMetaObject::invokeMethod(widget, slot);
}

QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& key,
                 std::function<void()> action) {
    auto* item = menu->addAction(title);
    item->setShortcut(key);
    // The item is also the context object, so the connection and the stored action end with it.
    // The menu owns the item; the returned pointer is only borrowed.
    QObject::connect(item, &QAction::triggered, item, std::move(action));
    return item;
}

} // namespace

// Builds the set of real parts. The controller and guard are made first because the settings
// factory needs their addresses.
AppDelegate::Services AppDelegate::builtServices() {
    Services services;
    auto controller = std::make_unique<ControllerDictation>();
    auto guardian = std::make_unique<PreferencesGuard>();
    // These pointers stay valid after the two moves below, because moving a unique_ptr hands over
    // the object without relocating it. The factory uses them instead of its own two parameters,
    // which know only the interfaces.
    services.makeSettings = [engine = &controller->engine(),
                             guard = &guardian->engine()](Dictation&, Guard&) {
        return std::make_unique<WindowSettings>(*engine, *guard);
    };
    services.controller = std::move(controller);
    services.guardian = std::move(guardian);
    services.makeOnboarding = [](Dictation& dictation) {
        // The built services always pair the set-up with the controller made just above.
        return std::make_unique<SetUpWindow>(static_cast<ControllerDictation&>(dictation).engine());
    };
    services.bugReport = []() -> BugReportWindow& {
        // Made on the first request and kept until the process ends, so a reference can be
        // returned.
        static SharedBugReport window;
        return window;
    };
    services.updates = std::make_shared<SharedUpdates>();
    services.ensureModel = [] {
        ModelDownload::shared().ensure();
    };
    // Calling shared() is enough here: it brings the prompt into being, and the result is not
    // needed.
    services.startReviewPrompt = [] {
        ReviewPrompt::shared();
    };
    services.saveSettings = [] {
        SettingsSaves::shared().saveBeforeQuit();
    };
    return services;
}

// Members are initialised in the order the class declares them, so controller and guardian have to
// come before services there. Afterwards the pointers inside services are empty, and the code must
// use the controller and guardian members.
AppDelegate::AppDelegate(Services given, QObject* parent)
    : QObject(parent), controller(std::move(given.controller)), guardian(std::move(given.guardian)),
      services(std::move(given)) {}

AppDelegate::~AppDelegate() {
    // The tray is shared and not owned here, while the menu dies with this object. Detaching it
    // first keeps the tray from holding a dangling pointer; a menu that someone else has set since
    // is left alone.
    if (statusItem && statusItem->menu() == menu.get())
        statusItem->setMenu(nullptr);
}

// Queues the work on the scheduler instead of running it in the caller's stack. If the delegate is
// destroyed before its turn comes, the work is skipped.
void AppDelegate::onMain(std::function<void(AppDelegate&)> work) {
    QPointer<AppDelegate> self(this);
    Runtime::scheduler().post([self, work = std::move(work)] {
        if (self)
            work(*self);
    });
}

// Qt makes this application's own accessibility bridge as the event loop starts and reads the
// desktop's switch only then: switched on any later, the bridge would never join the bus and a
// screen reader would not find Tavrin's windows until a restart.
void AppDelegate::applicationWillFinishLaunching() {
    // This has to stay in the step before the event loop starts, not in
    // applicationDidFinishLaunching.
    exposeApplications();
}

void AppDelegate::applicationDidFinishLaunching() {
    // A true result ends the launch here: no tray, no menus and no dictation are set up, and
    // statusItem stays null, which updateIcon and the destructor allow for.
    if (AppRename::renameIfNeeded())
        return;
    AppRename::finishIfNeeded();
    statusItem = &Platform::statusTray();
    // Set before show(), so that the tray item does not appear without its icon.
    updateIcon();
    statusItem->show();
    // Needs statusItem, since it asks the tray whether its menu takes keys. The delegate keeps
    // ownership of the menu; the tray gets only a pointer.
    buildStatusMenu();
    statusItem->setMenu(menu.get());
    makeUpdaterOnce();
    Platform::menuBar().setMainMenu(mainMenu(this, offersUpdates()));
    // Comes before the controller starts, so that phase changes during the start already reach
    // updateIcon.
    installEarlyObservers();
    announceLaunch();
    controller->start();
    services.ensureModel();
    services.startReviewPrompt();
    QPointer<AppDelegate> self(this);
    // Set before guardian->start(), so that a reason found while starting is not lost. The
    // controller is already running by then and can be paused.
    guardian->setOnChange([self](const std::optional<QString>& reason) {
        if (!self)
            return;
        self->controller->setPaused(reason);
        self->updateIcon();
    });
    guardian->start();
    scheduleTrustCheck();
    logLaunch();
    installLateObservers();
    // The first test short-circuits: without a finished onboarding the window is shown at once.
    // Otherwise onboarding() builds the window object just to ask whether it is complete, and
    // shows it only if it is not.
    if (!Preferences::shared().hasOnboarded() || !onboarding().isComplete())
        onboarding().show();
}

void AppDelegate::applicationWillTerminate(const QString& signal) {
    Log::info(signal.isEmpty() ? QStringLiteral("quit") : "quit on " + signal);
    controller->stopForQuit();
    // After the dictation's own last writes (the speakers' record).
    services.saveSettings();
}

// Counterpart of applicationWillTerminate for an end that nobody asked for. It uses the
// controller's stopForExit in place of stopForQuit, and again saves the settings last.
void AppDelegate::applicationWillEndUnasked() {
    Log::info("ending without a quit (a library ended the process, as when the display goes "
              "away)");
    controller->stopForExit();
    services.saveSettings();
}

void AppDelegate::installEarlyObservers() {
    // Applies a changed Dock preference while running and brings the application forward as well.
    Notifications::observe(Notifications::activationPolicyChanged, this,
                           [this](const QVariant&) { applyDockPolicy(true); });
    QPointer<AppDelegate> self(this);
    controller->setOnPhaseChange([self](AppState::Phase) {
        if (self)
            self->updateIcon();
    });
    Notifications::observe(GeneralPane::checkForUpdatesNotification, this,
                           [this](const QVariant&) { installUpdate(); });
}

// Requests that open windows. They are registered at the end of the launch, once the controller
// and guard that those windows are built on are running.
void AppDelegate::installLateObservers() {
    Notifications::observe(GeneralPane::showOnboardingNotification, this,
                           [this](const QVariant&) { openOnboarding(); });
    Notifications::observe(
        BasicSteps::showSettingsNotification, this,
        [this](const QVariant& object) { settings().show(settingsTab(object)); });
}

void AppDelegate::announceLaunch() {
    // No version means there is nothing to announce, and the launch goes on without a notice.
    const auto version = services.updates->noteLaunch();
    if (!version)
        return;
    // A rename wins over an update: after one, the notice gives the new name and leaves the
    // version out.
    const PillNotice notice =
        services.updates->renamedFromCorvane()
            ? PillNotice{"New name: Tavrin", "Same app, same key", std::nullopt}
            : PillNotice{"Updated to Tavrin " + *version, "See what's new in Settings → General",
                         std::nullopt};
    QPointer<AppDelegate> self(this);
    // The notice is captured by value because it must outlive this function by two seconds.
    Runtime::scheduler().after(launchNoticeSeconds, [self, notice] {
        if (self)
            self->controller->showNotice(notice);
    });
}

// Browsers and Electron applications show their windows and fields to the accessibility service
// only when the desktop asks applications to expose themselves, which no desktop does by default.
void AppDelegate::exposeApplications() {
    auto& service = Platform::accessibility();
    // Goes on only when the switch is known to be off. Comparing with false, and not testing for
    // true, means that an unknown state also leaves the desktop's setting alone.
    if (service.applicationsExposed() != false)
        return;
    if (service.exposeApplications())
        Log::info("accessibility: switched on assistive technologies, so that browsers and "
                  "Electron apps started from now on show their windows and fields");
    else
        Log::info("accessibility: could not switch on assistive technologies; browsers and "
                  "Electron apps keep their windows and fields to themselves");
}

void AppDelegate::scheduleTrustCheck() {
    QPointer<AppDelegate> self(this);
    // A one-shot timer that sets itself again after each check, so checks never overlap. The chain
    // ends by itself when the delegate is gone.
    Runtime::scheduler().after(trustCheckSeconds, [self] {
        if (!self)
            return;
        self->controller->refreshIfTrustChanged();
        self->scheduleTrustCheck();
    });
}

void AppDelegate::logLaunch() {
    // A missing version is logged as "?" and does not stop the line from being written. The
    // listening value is the state at this moment, after the controller and guard have been
    // started.
    const QString version =
        Platform::application().infoValue("CFBundleShortVersionString").value_or("?");
    Log::info("launch v" + version + " hotkey=" + Preferences::shared().hotkey().display() +
              " listening=" + yesNo(controller->state().hotkeyListening()) +
              " ax=" + yesNo(Platform::accessibility().isProcessTrusted()) +
              " listen=" + yesNo(Platform::keyEvents().preflightListenEventAccess()));
}

// Decides whether "Check for Updates…" appears in the tray menu and the main menu.
bool AppDelegate::offersUpdates() const {
    return !Variant::isTest() && Platform::softwareUpdates().present();
}

void AppDelegate::makeUpdaterOnce() {
    // Called at launch and again by installUpdate. The flag keeps the second call from making
    // another controller.
    if (updaterMade)
        return;
    updaterMade = true;
    Platform::softwareUpdates().makeController(this, !Variant::isTest());
}

// Builds the tray menu once. Items with an empty title here get their text in menuNeedsUpdate,
// which runs each time the menu is about to show.
void AppDelegate::buildStatusMenu() {
    // Shortcuts are attached only if the tray's menu can take keys; otherwise Settings and Quit
    // get an empty key sequence, which means no shortcut.
    const bool keys = statusItem->menuTakesKeys();
    menu = std::make_unique<QMenu>();
    menu->setToolTipsVisible(true);
    updateItem = addItem(menu.get(), "", {}, [this] { installUpdate(); });
    updateItem->setIcon(menuSymbol("software-update-available", QStyle::SP_ArrowDown));
    updateItem->setVisible(false);
    // Plain text in the menu, not a command: it has no action and stays disabled.
    hintItem = menu->addAction("");
    hintItem->setEnabled(false);
    permissionItem = addItem(menu.get(), "Finish setup…", {}, [this] { openSettings(); });
    permissionItem->setIcon(menuSymbol("dialog-warning", QStyle::SP_MessageBoxWarning));
    pauseItem = addItem(menu.get(), "", {}, [this] { resumeNow(); });
    pauseItem->setIcon(menuSymbol("media-playback-start", QStyle::SP_MediaPlay));
    menu->addSeparator();
    lastItem = addItem(menu.get(), "Copy Last Dictation", {}, [this] { copyLast(); });
    menu->addSeparator();
    addItem(menu.get(), "Settings…", keys ? QKeySequence("Ctrl+,") : QKeySequence(),
            [this] { openSettings(); });
    addItem(menu.get(), "Set Up Tavrin…", {}, [this] { openOnboarding(); });
    addItem(menu.get(), "Report a Bug…", {}, [this] { reportBug(); });
    if (offersUpdates())
        addItem(menu.get(), "Check for Updates…", {},
                [] { Platform::softwareUpdates().checkForUpdates(); });
    addItem(menu.get(), "Quit Tavrin", keys ? QKeySequence("Ctrl+Q") : QKeySequence(),
            [] { Platform::application().terminate(); });
    // Without this connection the update, hint, pause and permission items would keep their blank
    // or first texts.
    connect(menu.get(), &QMenu::aboutToShow, this, &AppDelegate::menuNeedsUpdate);
}

// The caller owns the bar, and it may outlive the target, so its Settings item checks a QPointer.
// The other items use only global objects.
std::unique_ptr<QMenuBar> AppDelegate::mainMenu(AppDelegate* target, bool offersUpdates) {
    auto bar = std::make_unique<QMenuBar>();
    auto* app = bar->addMenu("Tavrin");
    addItem(app, "About Tavrin", {}, [] {
        QMessageBox::about(
            nullptr, "About Tavrin",
            "Tavrin " +
                Platform::application().infoValue("CFBundleShortVersionString").value_or("?"));
    });
    app->addSeparator();
    QPointer<AppDelegate> self(target);
    // Opens the same window as the tray's Settings item, through openSettings.
    addItem(app, "Settings…", QKeySequence("Ctrl+,"), [self] {
        if (self)
            self->openSettings();
    });
    if (offersUpdates)
        addItem(app, "Check for Updates…", {},
                [] { Platform::softwareUpdates().checkForUpdates(); });
    app->addSeparator();
    addItem(app, "Hide Tavrin", QKeySequence("Ctrl+H"), [] {
        for (auto* window : QApplication::topLevelWidgets())
            window->hide();
    });
    // No desktop here lets one application hide the others; the item is kept for its place.
    app->addAction("Hide Others")->setShortcut(QKeySequence("Alt+Ctrl+H"));
    app->addSeparator();
    addItem(app, "Quit Tavrin", QKeySequence("Ctrl+Q"),
            [] { Platform::application().terminate(); });

    auto* edit = bar->addMenu("Edit");
    addItem(edit, "Undo", QKeySequence("Ctrl+Z"), [] { sendToFocus("undo"); });
    addItem(edit, "Redo", QKeySequence("Shift+Ctrl+Z"), [] { sendToFocus("redo"); });
    edit->addSeparator();
    // Each row gives the title, the shortcut and the name of the slot to call on the focused
    // widget. The slot names are string literals, so the copied pointer stays valid for as long as
    // the item lives.
    for (const auto& [title, key, slot] : {std::tuple{"Cut", "Ctrl+X", "cut"},
                                           {"Copy", "Ctrl+C", "copy"},
                                           {"Paste", "Ctrl+V", "paste"},
                                           {"Select All", "Ctrl+A", "selectAll"}})
        addItem(edit, title, QKeySequence(key), [slot = slot] { sendToFocus(slot); });

    auto* window = bar->addMenu("Window");
    // Acts on this application's active window only; with none active, nothing happens. The same
    // goes for Close.
    addItem(window, "Minimize", QKeySequence("Ctrl+M"), [] {
        if (auto* active = QApplication::activeWindow())
            active->showMinimized();
    });
    addItem(window, "Close", QKeySequence("Ctrl+W"), [] {
        if (auto* active = QApplication::activeWindow())
            active->close();
    });
    return bar;
}

// Ownership passes to the caller, so the items guard against a delegate that has gone.
std::unique_ptr<QMenu> AppDelegate::applicationDockMenu() {
    auto dock = std::make_unique<QMenu>();
    QPointer<AppDelegate> self(this);
    addItem(dock.get(), "Settings…", {}, [self] {
        if (self)
            self->openSettings();
    });
    addItem(dock.get(), "Copy Last Dictation", {}, [self] {
        if (self)
            self->copyLast();
    });
    return dock;
}

// Picks the window by onboarding state and ignores the flag it is given. Returning false tells the
// caller that the reopening has been dealt with here.
bool AppDelegate::applicationShouldHandleReopen(bool) {
    if (onboarding().isComplete())
        settings().show("shortcut");
    else
        onboarding().show();
    return false;
}

void AppDelegate::menuNeedsUpdate() {
    // Must come before the state is read below. Otherwise the menu could show a permission state
    // up to three seconds old, the gap between two timed checks.
    controller->refreshIfTrustChanged();
    const AppState& state = controller->state();
    const auto& paused = state.pausedFor();
    // While paused, the hint names the reason in place of the hotkey, which is looked up afresh so
    // that a changed key shows at once.
    hintItem->setText(paused ? "Paused while " + *paused + " is running"
                             : "Hold " + PCKeyNames::display(Preferences::shared().hotkey()) +
                                   " to dictate · double-tap for hands-free");
    const auto available = services.updates->available();
    updateItem->setVisible(available.has_value());
    // The text is set even with no update at hand; the version is then empty, but the item is
    // hidden.
    updateItem->setText("Install Update: Tavrin " + available.value_or(QString()) + "…");
    pauseItem->setVisible(paused.has_value());
    pauseItem->setText("Resume Now");
    // An empty title hides the item, and its old text is left in place unseen.
    const QString permission = permissionTitle();
    permissionItem->setVisible(!permission.isEmpty());
    if (!permission.isEmpty())
        permissionItem->setText(permission);
    // An empty last text greys out the item and clears the tooltip, so an earlier dictation does
    // not linger there.
    lastItem->setEnabled(!state.lastText().isEmpty());
    lastItem->setToolTip(
        state.lastText().isEmpty() ? QString() : firstCharacters(state.lastText(), tooltipLength));
}

// Empty when nothing needs the user's attention.
QString AppDelegate::permissionTitle() {
    const AppState& state = controller->state();
    // A deaf hotkey is reported ahead of missing accessibility, since only one title fits. While
    // paused it is not reported, and only the accessibility permission can still raise a title.
    if (!state.pausedFor() && !state.hotkeyListening())
        return "Tavrin can't hear " + PCKeyNames::display(Preferences::shared().hotkey()) +
               ". Fix…";
    if (Platform::accessibility().isProcessTrusted())
        return {};
    return "Allow Accessibility to paste…";
}

void AppDelegate::updateIcon() {
    // Null until the launch has fetched the tray.
    if (!statusItem)
        return;
    const QIcon& glyph = PillGlyph::appIcon();
    // Compares addresses, not pictures: this runs on each phase change, and the tray is touched
    // only when it holds a different icon object.
    if (statusItem->icon() != &glyph)
        statusItem->setIcon(glyph);
}

// The preference picks between regular and accessory; activate also brings the application to the
// front.
void AppDelegate::applyDockPolicy(bool activate) {
    auto& app = Platform::application();
    app.setActivationPolicy(Preferences::shared().showInDock()
                                ? Platform::Application::ActivationPolicy::regular
                                : Platform::Application::ActivationPolicy::accessory);
    if (activate)
        app.activate();
}

// Made on first use and kept, so later calls return the same window. The factory needs the
// controller and guard, which both exist from construction.
AppDelegate::SettingsWindow& AppDelegate::settings() {
    if (!settingsWindow)
        settingsWindow = services.makeSettings(*controller, *guardian);
    return *settingsWindow;
}

AppDelegate::OnboardingWindow& AppDelegate::onboarding() {
    if (!onboardingWindow)
        onboardingWindow = services.makeOnboarding(*controller);
    return *onboardingWindow;
}

QString AppDelegate::settingsTab(const QVariant& object) {
    // The value comes from a notification and may be of any type. Anything but a string becomes
    // empty, is not in the list and so ends up as "shortcut"; "pill" is in the list and is
    // returned as it is.
    const QString name = object.typeId() == QMetaType::QString ? object.toString() : QString();
    return settingsTabs.contains(name) ? name : settingsTabs.first();
}

void AppDelegate::openSettings() {
    settings().show("shortcut");
}

void AppDelegate::openOnboarding() {
    onboarding().show();
}

void AppDelegate::reportBug() {
    services.bugReport().show(false);
}

// Only the guard is told. Its change callback, set at launch, is what passes a new reason on to
// the controller.
void AppDelegate::resumeNow() {
    guardian->resume();
}

void AppDelegate::installUpdate() {
    // Makes sure the updater exists before it is asked, however early the request comes.
    makeUpdaterOnce();
    Platform::softwareUpdates().checkForUpdates();
}

void AppDelegate::copyLast() {
    const QString& text = controller->state().lastText();
    // Returns before the clipboard is cleared, so having no dictation yet does not cost the user
    // what was copied before.
    if (text.isEmpty())
        return;
    auto& clipboard = Platform::clipboard();
    clipboard.clearContents();
    // Blanks are trimmed only in the copied text; the stored dictation stays as it is.
    clipboard.setString(Trimming::trimBlanks(text), Platform::ClipboardType::string);
}

void AppDelegate::didFindValidUpdate(const QString& displayVersion) {
    // The version is copied into the closure, because the reference may no longer be valid when
    // the queued work runs. The menu reads the recorded version the next time it opens.
    onMain([version = displayVersion](AppDelegate& self) {
        self.services.updates->setAvailable(version);
        self.updateIcon();
    });
}

void AppDelegate::didNotFindUpdate() {
    onMain([](AppDelegate& self) {
        // Clears an earlier find, so the install item is hidden again at the next opening.
        self.services.updates->setAvailable(std::nullopt);
        self.updateIcon();
    });
}

void AppDelegate::willHandleShowingUpdate() {
    // Brings the application forward so that the update window is not left behind others.
    onMain([](AppDelegate&) { Platform::application().activate(); });
}

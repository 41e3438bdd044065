/*
 * Drives the application delegate through launch, menus, notifications, updates and quitting, with
 * simulated platform services and fake collaborators in place of the real ones. The fixture
 * installs the simulators, builds the delegate from the fakes and keeps borrowed pointers to them.
 * The fakes write into one shared journal, and tests compare that journal, the simulators'
 * counters and the log with what they expect. Queued and timed work runs when a test moves the
 * virtual clock, so a test must do that before it looks at deferred effects. Most tests call
 * launch() first, because the menus and observers exist only after it.
 */
#include "App/AppDelegate.h"
#include "Install.h"
#include "Model/Notifications.h"
#include "Model/Preferences.h"
#include "Model/Updates.h"
#include "Pill/PillGlyph.h"
#include "Platform/KeyCodes.h"
#include "Platform/Log.h"
#include "Platform/SettingsStore.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/Sim/SimKeyEvents.h"
#include "Platform/Sim/SimLoginItems.h"
#include "Platform/Sim/SimMenuBar.h"
#include "Platform/Sim/SimSoftwareUpdates.h"
#include "Platform/Sim/SimStatusTray.h"
#include "QtPrinters.h"
#include "Runtime/Paths.h"
#include "Runtime/VirtualScheduler.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <thread>

namespace {

// What the delegate's collaborators were asked to do, in order.
struct Journal {
    // Calls from several fakes land in this one list, so comparing it checks the order between
    // collaborators and not just within one.
    QStringList entries;
    QStringList settingsTabs;
    int settingsWindowsMade = 0;
    int onboardingShows = 0;
    QList<bool> bugReports;
    bool onboardingComplete = true;
};

// Stands in for the dictation controller. It hands out its state by reference, so a test can
// change the state directly and the delegate sees the change at its next read. The phase callback
// is kept so that a test can report a phase itself.
class FakeDictation : public AppDelegate::Dictation {
public:
    explicit FakeDictation(Journal& journal) : journal(journal) {}
    AppState appState;
    std::function<void(AppState::Phase)> onPhaseChange;
    int trustChecks = 0;
    QList<PillNotice> notices;

    AppState& state() override { return appState; }
    void start() override { journal.entries << "controller.start"; }
    void refreshIfTrustChanged() override { ++trustChecks; }
    void setPaused(const std::optional<QString>& reason) override { appState.setPausedFor(reason); }
    void showNotice(const PillNotice& notice) override { notices << notice; }
    void setOnPhaseChange(std::function<void(AppState::Phase)> callback) override {
        onPhaseChange = std::move(callback);
    }
    void stopForQuit() override { journal.entries << "controller.stopForQuit"; }
    void stopForExit() override { journal.entries << "controller.stopForExit"; }

private:
    Journal& journal;
};

// A guard pausing for one reason; resuming overrides it, so the guard finds no reason left.
class FakeGuard : public AppDelegate::Guard {
public:
    explicit FakeGuard(Journal& journal) : journal(journal) {}
    std::function<void(const std::optional<QString>&)> onChange;
    int resumes = 0;

    void start() override { journal.entries << "guard.start"; }
    void resume() override {
        // The callback must have been set before this runs, since calling an empty std::function
        // throws. The call goes straight back into the delegate, which clears the pause before
        // resume() returns.
        ++resumes;
        onChange(std::nullopt);
    }
    void setOnChange(std::function<void(const std::optional<QString>&)> callback) override {
        onChange = std::move(callback);
    }

private:
    Journal& journal;
};

// Counts its own constructions, which lets a test tell one window shown twice from two windows
// shown once each.
class FakeSettings : public AppDelegate::SettingsWindow {
public:
    explicit FakeSettings(Journal& journal) : journal(journal) { ++journal.settingsWindowsMade; }
    void show(const QString& tab) override { journal.settingsTabs << tab; }

private:
    Journal& journal;
};

class FakeOnboarding : public AppDelegate::OnboardingWindow {
public:
    explicit FakeOnboarding(Journal& journal) : journal(journal) {}
    void show() override {
        journal.entries << "onboarding.show";
        ++journal.onboardingShows;
    }
    // Read from the journal at each call, so a test can change the answer after the window has
    // been made.
    bool isComplete() const override { return journal.onboardingComplete; }

private:
    Journal& journal;
};

// The fixture owns this window and the delegate gets only a reference to it, unlike the settings
// and set-up windows, which are made on request and handed over.
class FakeBugReport : public AppDelegate::BugReportWindow {
public:
    explicit FakeBugReport(Journal& journal) : journal(journal) {}
    void show(bool feedback) override { journal.bugReports << feedback; }

private:
    Journal& journal;
};

// Shared between the fixture and the delegate, so a test can still read the offered version after
// the delegate is gone.
class FakeUpdates : public AppDelegate::UpdateRecord {
public:
    std::optional<QString> launchVersion;
    bool renamed = false;
    std::optional<QString> offered;
    // Runs inside noteLaunch(), which lets a test act at that exact point of the launch. Left
    // empty, it is skipped.
    std::function<void()> duringNoteLaunch;

    std::optional<QString> noteLaunch() override {
        if (duringNoteLaunch)
            duringNoteLaunch();
        return launchVersion;
    }
    bool renamedFromCorvane() const override { return renamed; }
    std::optional<QString> available() const override { return offered; }
    void setAvailable(const std::optional<QString>& version) override { offered = version; }
};

// The simulators and the delegate are made afresh for every test. The pointers to the controller
// and the guard are borrowed: the objects belong to the services given to the delegate, so neither
// pointer may be used once the delegate has been reset.
class AppDelegateTest : public ::testing::Test {
protected:
    Journal journal;
    Platform::Sim::SimApplication* app = nullptr;
    Platform::Sim::SimStatusTray* tray = nullptr;
    Platform::Sim::SimMenuBar* menuBar = nullptr;
    Platform::Sim::SimSoftwareUpdates* framework = nullptr;
    Platform::Sim::SimClipboard* clipboard = nullptr;
    Platform::Sim::SimAccessibility* accessibility = nullptr;
    Platform::Sim::SimLoginItems* login = nullptr;
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    std::shared_ptr<FakeUpdates> updates = std::make_shared<FakeUpdates>();
    FakeDictation* controller = nullptr;
    FakeGuard* guardian = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    FakeBugReport bugReport{journal};
    Hotkey talkKey{Hotkey::Kind::combo, Platform::KeyCode::space, Hotkey::control | Hotkey::shift};
    // A position in the decoded log text, counted in QString characters and not in bytes, as
    // logged() passes it to mid().
    qsizetype logStart = 0;

    void SetUp() override {
        // Assigned in place, so the references the fakes hold stay valid. It also clears what an
        // earlier round left when a test calls SetUp() again.
        journal = Journal{};
        updates = std::make_shared<FakeUpdates>();
        Platform::resetDefaultsRegistry();
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        tray = install<Platform::Sim::SimStatusTray>(Platform::setStatusTray);
        menuBar = install<Platform::Sim::SimMenuBar>(Platform::setMenuBar);
        framework = install<Platform::Sim::SimSoftwareUpdates>(Platform::setSoftwareUpdates);
        clipboard = install<Platform::Sim::SimClipboard>(Platform::setClipboard);
        accessibility = install<Platform::Sim::SimAccessibility>(Platform::setAccessibility);
        login = install<Platform::Sim::SimLoginItems>(Platform::setLoginItems);
        install<Platform::Sim::SimKeyEvents>(Platform::setKeyEvents);
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        Preferences::shared().setHotkey(talkKey);
        Preferences::shared().setHasOnboarded(true);
        Preferences::shared().setShowInDock(true);
        // Built last, once the simulators are installed and the preferences set, so that the
        // delegate finds them from its constructor on. Whatever a test changes afterwards must be
        // changed before launch() if the launch is to see it.
        delegate = std::make_unique<AppDelegate>(services());
        QDir(applications()).removeRecursively();
        // Taken after the delegate is built, so text from earlier tests and from this set-up does
        // not count as logged by the test.
        logStart = readLog().size();
    }

    void TearDown() override {
        // The delegate goes first, while the simulators are still installed, so that its
        // destructor never runs against services already taken away.
        delegate.reset();
        QDir(applications()).removeRecursively();
        Preferences::shared().setHotkey(Hotkey{});
        Preferences::shared().setHasOnboarded(false);
        // The unary plus turns each lambda into a plain function pointer. Without it every lambda
        // would have a type of its own and the braced list could not be deduced. The application
        // is taken away last.
        for (auto set :
             {+[] { Platform::setStatusTray(nullptr); }, +[] { Platform::setMenuBar(nullptr); },
              +[] { Platform::setSoftwareUpdates(nullptr); },
              +[] { Platform::setClipboard(nullptr); },
              +[] { Platform::setAccessibility(nullptr); },
              +[] { Platform::setLoginItems(nullptr); }, +[] { Platform::setKeyEvents(nullptr); },
              +[] { Runtime::setScheduler(nullptr); },
              +[] {
                  Platform::setApplication(nullptr);
              }})
            set();
    }

    static QString applications() { return Runtime::Paths::homeFolder() + "/Applications"; }

    // Builds the fakes and notes their addresses before ownership moves into the result. The
    // closures capture the fixture, which outlives the delegate because the delegate is one of its
    // members.
    AppDelegate::Services services() {
        AppDelegate::Services made;
        auto dictation = std::make_unique<FakeDictation>(journal);
        controller = dictation.get();
        made.controller = std::move(dictation);
        auto guard = std::make_unique<FakeGuard>(journal);
        guardian = guard.get();
        made.guardian = std::move(guard);
        // The factories check that the delegate passes on the very controller and guard it was
        // given, and not others.
        made.makeSettings = [this](AppDelegate::Dictation& given, AppDelegate::Guard& guard) {
            EXPECT_EQ(&given, controller);
            EXPECT_EQ(&guard, guardian);
            return std::make_unique<FakeSettings>(journal);
        };
        made.makeOnboarding = [this](AppDelegate::Dictation& given) {
            EXPECT_EQ(&given, controller);
            return std::make_unique<FakeOnboarding>(journal);
        };
        // The return type is spelled out because a lambda would otherwise deduce a value and
        // return a copy of the window instead of the window itself.
        made.bugReport = [this]() -> AppDelegate::BugReportWindow& {
            return bugReport;
        };
        made.updates = updates;
        made.ensureModel = [this] {
            journal.entries << "model.ensure";
        };
        made.startReviewPrompt = [this] {
            journal.entries << "review.start";
        };
        made.saveSettings = [this] {
            journal.entries << "settings.save";
        };
        return made;
    }

    // Follows the platform's order: will-finish, then did-finish, then the work both have queued.
    // Timed work stays pending after this, such as the launch notice, which comes two seconds
    // later, and the repeating trust check.
    void launch() {
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        clock->runUntilIdle();
    }

    // The status menu as it looks when opened.
    QMenu& openMenu() {
        QMenu* menu = delegate->statusMenu();
        // The delegate refreshes the items on this signal, so emitting it brings them up to date
        // without putting a menu on the screen. The menu exists only after a launch, and it is the
        // same object at each opening.
        emit menu->aboutToShow();
        return *menu;
    }

    // Finds the first action whose title matches exactly, ellipsis included, and gives null when
    // there is none. The items whose titles change are reached by their position instead.
    static QAction* item(QMenu& menu, const QString& title) {
        for (auto* action : menu.actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    // What this test logged.
    QString logged() { return readLog().mid(logStart); }

    static QString readLog() {
        // Flushed first, so that lines still waiting to be written are in the file when it is
        // read.
        Log::flush();
        QFile file(Log::url());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
};

// Separators become "---", so one list comparison covers the order and the grouping. Hidden items
// are listed too, with whatever title they hold.
QStringList titles(const QMenu& menu) {
    QStringList list;
    for (const auto* action : menu.actions())
        list << (action->isSeparator() ? "---" : action->text());
    return list;
}

// What's new tells only of what the tray menu offers: a note that names the menu names one of
// its items as it stands there.
TEST_F(AppDelegateTest, TheReleaseNotesNameTrayItemsThatExist) {
    launch();
    // Only titles with an ellipsis count. This also drops the items still untitled before the
    // first opening: an empty title is contained in every text, so it would let any note pass.
    const QStringList items = titles(*delegate->statusMenu()).filter("…");
    for (const auto& note : ReleaseNote::all())
        for (const auto& section : note.sections.value_or(std::vector<ReleaseNote::Section>{}))
            for (const auto& item : section.items) {
                // Notes that do not speak of the tray menu have nothing to prove.
                if (!item.text.contains("tray menu"))
                    continue;
                bool named = false;
                for (const QString& title : items)
                    named = named || item.text.contains(title);
                EXPECT_TRUE(named) << item.text.toStdString();
            }
}

// Looks at the menu before its first opening, which is why the update, hint and resume items are
// still without a title. Their positions matter to the other tests: 0 is the update item, 1 the
// hint, 2 the permission item and 3 the resume item.
TEST_F(AppDelegateTest, StatusMenuAsBuiltAtLaunch) {
    launch();
    QMenu* menu = delegate->statusMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(tray->shown);
    EXPECT_EQ(tray->menu(), menu);
    // Compares addresses, so the tray must hold the shared icon itself and not an equal copy.
    EXPECT_EQ(tray->icon(), &PillGlyph::appIcon());
    // The test build offers no update check.
    EXPECT_EQ(titles(*menu),
              (QStringList{"", "", "Finish setup…", "", "---", "Copy Last Dictation", "---",
                           "Settings…", "Set Up Tavrin…", "Report a Bug…", "Quit Tavrin"}));
    const auto actions = menu->actions();
    EXPECT_FALSE(actions[0]->isVisible());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_EQ(item(*menu, "Settings…")->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_EQ(item(*menu, "Quit Tavrin")->shortcut(), QKeySequence("Ctrl+Q"));
    // The launch makes the update controller but does not start its updater.
    EXPECT_EQ(framework->controllers, 1);
    EXPECT_FALSE(framework->updaterStarted);
}

// A tray whose host shows its own copy of the menu never passes its keys on: the menu then
// shows no shortcuts that would do nothing.
TEST_F(AppDelegateTest, TheStatusMenuShowsShortcutsOnlyWhereTheyWorkWhileItIsOpen) {
    // Set before the launch, since the menu is built during it.
    tray->takesKeys = false;
    launch();
    QMenu* menu = delegate->statusMenu();
    for (const auto* action : menu->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    // Shows that the menu was filled, as the loop above would also pass on an empty one.
    ASSERT_NE(item(*menu, "Quit Tavrin"), nullptr);
}

TEST_F(AppDelegateTest, MainMenuOffersTheUpdateCheckOnlyWhenAsked) {
    launch();
    ASSERT_NE(menuBar->mainMenu(), nullptr);
    const auto menus = menuBar->mainMenu()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(titles(*menus[0]->menu()),
              (QStringList{"About Tavrin", "---", "Settings…", "---", "Hide Tavrin", "Hide Others",
                           "---", "Quit Tavrin"}));
    EXPECT_EQ(titles(*menus[1]->menu()),
              (QStringList{"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(titles(*menus[2]->menu()), (QStringList{"Minimize", "Close"}));
    EXPECT_EQ(item(*menus[1]->menu(), "Redo")->shortcut(), QKeySequence("Shift+Ctrl+Z"));
    EXPECT_EQ(item(*menus[0]->menu(), "Hide Others")->shortcut(), QKeySequence("Alt+Ctrl+H"));

    // The menu made at launch has no update item in this build, so a second one is made directly
    // with the offer switched on. Its app menu is borrowed from it, so it has to stay alive while
    // the item is triggered.
    const auto offering = AppDelegate::mainMenu(delegate.get(), true);
    QMenu* appMenu = offering->actions()[0]->menu();
    ASSERT_NE(item(*appMenu, "Check for Updates…"), nullptr);
    item(*appMenu, "Check for Updates…")->trigger();
    EXPECT_EQ(framework->checks, 1);
    item(*menus[0]->menu(), "Settings…")->trigger();
    EXPECT_EQ(journal.settingsTabs, QStringList{"shortcut"});
}

// One row of the refresh table: the state before the menu opens, then what the menu should show.
// The rows are filled by position, so a new field must be added at the same place in every row.
struct RefreshCase {
    const char* why;
    std::optional<QString> pausedFor;
    bool listening;
    bool trusted;
    std::optional<QString> update;
    QString lastText;
    // Expected: the hint, the update item's title (empty when hidden), whether "Resume Now"
    // shows, the permission item's title (empty when hidden), the last item's tool tip (empty
    // when disabled).
    QString hint;
    QString updateTitle;
    bool resume;
    QString permission;
    QString tooltip;
};

// The hint depends on the pause alone. The permission item follows an order: while paused only
// missing trust shows it; otherwise a key that is not heard comes first, and missing trust is
// named only when the key is heard. So neither paused, heard nor trusted gives the "can't hear"
// title, not the one about Accessibility.
TEST_F(AppDelegateTest, StatusMenuRefreshRules) {
    // People read PC key names; the stored key keeps its glyphs.
    const QString hold = "Hold Ctrl+Shift+Space to dictate · double-tap for hands-free";
    const QString cantHear = "Tavrin can't hear Ctrl+Shift+Space. Fix…";
    const QString allow = "Allow Accessibility to paste…";
    const QString paused = "Paused while Minecraft is running";
    // These are 250 characters, of which the tool tip keeps the first 200: all 150 of the a's and
    // 50 of the b's. The change of letter would show up a cut made at the wrong end.
    const QString longText = QString("a").repeated(150) + QString("b").repeated(100);
    const RefreshCase cases[]{
        {"all well", {}, true, true, {}, "", hold, "", false, "", ""},
        {"paused, trusted", "Minecraft", false, true, {}, "", paused, "", true, "", ""},
        {"paused, not trusted", "Minecraft", false, false, {}, "", paused, "", true, allow, ""},
        {"key not heard wins over trust", {}, false, false, {}, "", hold, "", false, cantHear, ""},
        {"key not heard, trusted", {}, false, true, {}, "", hold, "", false, cantHear, ""},
        {"heard, not trusted", {}, true, false, {}, "", hold, "", false, allow, ""},
        {"update offered",
         {},
         true,
         true,
         "1.4.0",
         "",
         hold,
         "Install Update: Tavrin 1.4.0…",
         false,
         "",
         ""},
        {"last dictation", {}, true, true, {}, "hi there", hold, "", false, "", "hi there"},
        {"long last dictation",
         {},
         true,
         true,
         {},
         longText,
         hold,
         "",
         false,
         "",
         longText.left(200)},
    };
    launch();
    // The rows share one launch and one menu, so each also checks that the row before leaves
    // nothing behind. After "update offered", for instance, the next row expects the update item
    // to be hidden again.
    for (const auto& c : cases) {
        AppState& state = controller->appState;
        state.setPausedFor(c.pausedFor);
        state.setHotkeyListening(c.listening);
        state.setLastText(c.lastText);
        accessibility->trusted = c.trusted;
        updates->offered = c.update;
        const int checksBefore = controller->trustChecks;

        QMenu& menu = openMenu();
        const auto actions = menu.actions();
        SCOPED_TRACE(c.why);
        // Each opening checks the trust exactly once.
        EXPECT_EQ(controller->trustChecks, checksBefore + 1);
        EXPECT_EQ(actions[1]->text(), c.hint);
        EXPECT_EQ(actions[0]->isVisible(), !c.updateTitle.isEmpty());
        // A hidden item may keep an older title, so its text is compared only when it should show.
        if (!c.updateTitle.isEmpty()) {
            EXPECT_EQ(actions[0]->text(), c.updateTitle);
        }
        EXPECT_EQ(actions[2]->isVisible(), !c.permission.isEmpty());
        if (!c.permission.isEmpty()) {
            EXPECT_EQ(actions[2]->text(), c.permission);
        }
        EXPECT_EQ(actions[3]->isVisible(), c.resume);
        EXPECT_EQ(actions[3]->text(), "Resume Now");
        QAction* last = item(menu, "Copy Last Dictation");
        EXPECT_EQ(last->isEnabled(), !c.tooltip.isEmpty());
        if (!c.tooltip.isEmpty()) {
            EXPECT_EQ(last->toolTip(), c.tooltip);
        }
    }
}

TEST_F(AppDelegateTest, MenuItemsReachTheirWindowsAndServices) {
    launch();
    // Paused and with an update on offer, so that the refresh shows both the update item and the
    // resume item that are triggered below.
    controller->appState.setPausedFor(QString("Minecraft"));
    updates->offered = "1.4.0";
    QMenu& menu = openMenu();
    const auto actions = menu.actions();

    item(menu, "Settings…")->trigger();
    actions[2]->trigger(); // the permission item
    EXPECT_EQ(journal.settingsTabs, (QStringList{"shortcut", "shortcut"}));
    // Both items showed the settings, yet only one window was made: it is kept and used again.
    EXPECT_EQ(journal.settingsWindowsMade, 1);

    const int shows = journal.onboardingShows;
    item(menu, "Set Up Tavrin…")->trigger();
    EXPECT_EQ(journal.onboardingShows, shows + 1);
    item(menu, "Report a Bug…")->trigger();
    EXPECT_EQ(journal.bugReports, QList<bool>{false});

    actions[0]->trigger(); // "Install Update: Tavrin 1.4.0…"
    // The install item starts an update check and leaves the rest to the update framework.
    EXPECT_EQ(framework->checks, 1);

    actions[3]->trigger(); // "Resume Now"
    EXPECT_EQ(guardian->resumes, 1);
    // Resuming made the guard report no reason, which cleared the pause in the state. The next
    // opening then hides the resume item and brings back the usual hint. The actions read earlier
    // still serve, as the refresh changes the items in place.
    openMenu();
    EXPECT_FALSE(actions[3]->isVisible());
    EXPECT_EQ(actions[1]->text(), "Hold Ctrl+Shift+Space to dictate · double-tap for hands-free");

    item(menu, "Quit Tavrin")->trigger();
    EXPECT_EQ(app->terminations, 1);
}

// Trimming stops at the first character that is neither a space nor a tab. In "  hello world\n"
// the two leading spaces go, while the line break ends the text and stays. Spaces and tabs between
// words are kept.
TEST_F(AppDelegateTest, CopyLastTrimsSpacesAndTabsButNotLineBreaks) {
    const std::pair<QString, QString> cases[]{
        {"  hello world\n", "hello world\n"},
        {"\t two words \t", "two words"},
        {"\nkept\n", "\nkept\n"},
        {" inner  spaces\tstay ", "inner  spaces\tstay"},
        {" \t ", ""},
    };
    for (const auto& [last, written] : cases) {
        clipboard->items.clear();
        // An earlier item of another type shows that the copy replaces the whole clipboard and
        // does not add to it.
        Platform::ClipboardItem earlier;
        earlier.setData("public.png", "old");
        clipboard->items << earlier;
        controller->appState.setLastText(last);
        delegate->copyLast();
        ASSERT_EQ(clipboard->items.size(), 1) << last.toStdString();
        EXPECT_EQ(clipboard->items[0].types(), QStringList{Platform::ClipboardType::string});
        EXPECT_EQ(clipboard->stringForType(Platform::ClipboardType::string), written);
    }
}

TEST_F(AppDelegateTest, NothingToCopyLeavesTheClipboardAlone) {
    clipboard->setString("theirs", Platform::ClipboardType::string);
    const long count = clipboard->changeCount();
    controller->appState.setLastText("");
    const auto dock = delegate->applicationDockMenu();
    item(*dock, "Copy Last Dictation")->trigger();
    // The count is checked as well as the text, because writing the same words again would leave
    // the text equal but raise the count.
    EXPECT_EQ(clipboard->changeCount(), count);
    EXPECT_EQ(clipboard->stringForType(Platform::ClipboardType::string), "theirs");
}

TEST_F(AppDelegateTest, DockMenuIsMadeAnewWithItsTwoItems) {
    controller->appState.setLastText("  from the dock");
    // Both menus are held at once, so different addresses prove two objects; had the first been
    // freed, the second could have taken its place in memory. Each then works on its own.
    const auto first = delegate->applicationDockMenu();
    const auto second = delegate->applicationDockMenu();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(titles(*first), (QStringList{"Settings…", "Copy Last Dictation"}));
    item(*first, "Copy Last Dictation")->trigger();
    EXPECT_EQ(clipboard->stringForType(Platform::ClipboardType::string), "from the dock");
    item(*second, "Settings…")->trigger();
    EXPECT_EQ(journal.settingsTabs, QStringList{"shortcut"});
}

TEST_F(AppDelegateTest, DockPolicyFollowsTheSetting) {
    using Policy = Platform::Application::ActivationPolicy;
    const std::tuple<bool, bool, Policy, int> cases[]{{true, false, Policy::regular, 0},
                                                      {false, false, Policy::accessory, 0},
                                                      {true, true, Policy::regular, 1},
                                                      {false, true, Policy::accessory, 1}};
    for (const auto& [inDock, activate, policy, activations] : cases) {
        app->activations = 0;
        // Starts from the opposite policy, so a call that changed nothing would fail.
        app->policy = inDock ? Policy::accessory : Policy::regular;
        Preferences::shared().setShowInDock(inDock);
        delegate->applyDockPolicy(activate);
        EXPECT_EQ(app->policy, policy);
        EXPECT_EQ(app->activations, activations);
    }
}

TEST_F(AppDelegateTest, DockSettingChangeAppliesThePolicyAndActivates) {
    launch();
    Preferences::shared().setShowInDock(false);
    // Cleared after the setting is changed and just before the notification, so the single
    // activation counted below comes from the notification.
    app->activations = 0;
    Notifications::post(Notifications::activationPolicyChanged);
    EXPECT_EQ(app->policy, Platform::Application::ActivationPolicy::accessory);
    EXPECT_EQ(app->activations, 1);
}

// The answer is false whichever window is shown, as the delegate has already dealt with the
// reopening. The same delegate serves both rounds, so it must ask the set-up window afresh each
// time whether it is complete.
TEST_F(AppDelegateTest, ReopenShowsSettingsOnceSetUpIsComplete) {
    for (const bool complete : {true, false}) {
        journal.onboardingComplete = complete;
        journal.settingsTabs.clear();
        journal.onboardingShows = 0;
        EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
        EXPECT_EQ(journal.settingsTabs, complete ? QStringList{"shortcut"} : QStringList{});
        EXPECT_EQ(journal.onboardingShows, complete ? 0 : 1);
    }
}

TEST_F(AppDelegateTest, ARenamedBundleLaunchesNothingElse) {
    // The old bundle has to exist on disk as well as be the one the application reports. The
    // fixture removes the folder before and after the test.
    QDir().mkpath(applications() + "/Corvane.app");
    app->bundle = applications() + "/Corvane.app";
    launch();
    EXPECT_EQ(app->terminations, 1);
    // launch() goes on to call did-finish even after the termination was asked for, so that step
    // must also start nothing: no collaborator, tray, menu or launch line.
    EXPECT_TRUE(journal.entries.isEmpty());
    EXPECT_FALSE(tray->shown);
    EXPECT_EQ(delegate->statusMenu(), nullptr);
    EXPECT_EQ(menuBar->mainMenu(), nullptr);
    EXPECT_FALSE(logged().contains("launch v"));
}

TEST_F(AppDelegateTest, LaunchFinishesTheRenameThenStartsInOrder) {
    // Marks a rename whose login item still has to be registered again. It is set before launch(),
    // which is when it is acted on.
    Platform::standardDefaults()->set("renameReRegisterLogin", true);
    Preferences::shared().setHasOnboarded(false);
    launch();
    EXPECT_EQ(login->registrations, 1);
    EXPECT_EQ(journal.entries, (QStringList{"controller.start", "model.ensure", "review.start",
                                            "guard.start", "onboarding.show"}));
    const QString log = logged();
    const auto finished = log.indexOf("rename: open at login now points at Tavrin.app");
    const auto launched = log.indexOf("launch v" TAVRIN_VERSION " hotkey=" + talkKey.display() +
                                      " listening=false ax=true listen=false");
    // Both lines must be found before their order is compared: indexOf() gives -1 for a missing
    // line, and -1 would count as coming first.
    ASSERT_GE(finished, 0);
    ASSERT_GE(launched, 0);
    EXPECT_LT(finished, launched);
}

// A quit leaves its line in the log, naming the signal that asked for it, before the dictation
// stops; then settings that could not be saved are tried once more.
TEST_F(AppDelegateTest, AQuitIsLoggedWithTheSignalThatAskedForIt) {
    launch();
    // The first pair names its type so that the list can be deduced, and the second converts to
    // it. An empty signal stands for a quit that no signal asked for.
    for (const auto& [signal, line] :
         {std::pair<QString, QString>{"", " quit\n"}, {"SIGTERM", " quit on SIGTERM\n"}}) {
        logStart = readLog().size();
        journal.entries.clear();
        delegate->applicationWillTerminate(signal);
        EXPECT_TRUE(logged().endsWith(line)) << logged().toStdString();
        // One line break means one line, so the quit logs nothing besides it.
        EXPECT_EQ(logged().count('\n'), 1);
        EXPECT_EQ(journal.entries, (QStringList{"controller.stopForQuit", "settings.save"}));
    }
}

// An end no quit asked for (the display gone) gives back only what needs no display, says so,
// and tries the settings once more.
TEST_F(AppDelegateTest, AnEndWithoutAQuitGivesBackWhatNeedsNoDisplay) {
    launch();
    logStart = readLog().size();
    journal.entries.clear();
    // Uses stopForExit and not stopForQuit, and still saves the settings afterwards.
    delegate->applicationWillEndUnasked();
    EXPECT_TRUE(logged().contains("ending without a quit")) << logged().toStdString();
    EXPECT_EQ(journal.entries, (QStringList{"controller.stopForExit", "settings.save"}));
}

// Of the four combinations only onboarded and complete keeps the window away; either one missing
// brings it up once.
TEST_F(AppDelegateTest, SetUpShowsAtLaunchUnlessOnboardedAndComplete) {
    const std::tuple<bool, bool, int> cases[]{
        {true, true, 0}, {false, true, 1}, {true, false, 1}, {false, false, 1}};
    for (const auto& [onboarded, complete, shows] : cases) {
        // Ends the fixture's current round and starts another, so each row launches a new
        // delegate. The row's values go in after SetUp(), which would overwrite them. The test
        // framework's own TearDown() then closes the last round.
        TearDown();
        SetUp();
        Preferences::shared().setHasOnboarded(onboarded);
        journal.onboardingComplete = complete;
        launch();
        EXPECT_EQ(journal.onboardingShows, shows) << onboarded << complete;
    }
}

TEST_F(AppDelegateTest, ObserversComeInTwoGroupsAroundTheLaunchNote) {
    // Starts at -1 so that the test fails if the hook never runs.
    int checksDuringNote = -1;
    int onboardingDuringNote = -1;
    // Posts from the middle of the launch. The update check is already observed by then and is
    // counted at once; set-up and settings are not yet observed.
    updates->duringNoteLaunch = [&] {
        Notifications::post("CorvaneCheckForUpdates");
        Notifications::post("CorvaneShowOnboarding");
        Notifications::post("CorvaneShowSettings", QString("pill"));
        checksDuringNote = framework->checks;
        onboardingDuringNote = journal.onboardingShows;
    };
    launch();
    EXPECT_EQ(checksDuringNote, 1);
    EXPECT_EQ(onboardingDuringNote, 0);
    // Notifications posted before their observer exists are lost and not delivered later.
    EXPECT_TRUE(journal.settingsTabs.isEmpty());

    Notifications::post("CorvaneShowOnboarding");
    EXPECT_EQ(journal.onboardingShows, 1);
    // Known tab names pass through. An unknown name, a number and no object at all each fall back
    // to "shortcut".
    const std::pair<QVariant, QString> objects[]{{QString("pill"), "pill"},
                                                 {QString("general"), "general"},
                                                 {QString("nonsense"), "shortcut"},
                                                 {42, "shortcut"},
                                                 {QVariant(), "shortcut"}};
    for (const auto& [object, tab] : objects) {
        Notifications::post("CorvaneShowSettings", object);
        EXPECT_EQ(journal.settingsTabs.last(), tab);
    }
    EXPECT_EQ(journal.settingsWindowsMade, 1);
}

// The notice needs a launch version: a rename without one, as in the last row, shows nothing. With
// both, the new name is told instead of the update.
TEST_F(AppDelegateTest, LaunchNoticeTwoSecondsAfterAnUpdateOrARename) {
    struct Case {
        std::optional<QString> version;
        bool renamed;
        std::optional<PillNotice> notice;
    };
    const Case cases[]{
        {"1.2.0", false,
         PillNotice{"Updated to Tavrin 1.2.0", "See what's new in Settings → General", {}}},
        {"1.2.0", true, PillNotice{"New name: Tavrin", "Same app, same key", {}}},
        {{}, true, {}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        updates->launchVersion = c.version;
        updates->renamed = c.renamed;
        launch();
        // At 1.9 seconds nothing may show yet; the next 0.1 completes the two seconds.
        clock->advance(1.9);
        EXPECT_TRUE(controller->notices.isEmpty());
        clock->advance(0.1);
        if (c.notice) {
            EXPECT_EQ(controller->notices, QList<PillNotice>{*c.notice});
        } else
            EXPECT_TRUE(controller->notices.isEmpty());
    }
}

// Browsers and Electron applications expose their windows only on a desktop that asks them to.
TEST_F(AppDelegateTest, TheStartAsksTheDesktopToExposeApplicationsOnceWhenItDoesNot) {
    const QString switched = "accessibility: switched on assistive technologies";
    const QString refused = "accessibility: could not switch on assistive technologies";
    struct Case {
        std::optional<bool> exposed;
        bool refuses;
        int requests;
        QString line;
    };
    const Case cases[]{
        {false, false, 1, switched},
        {false, true, 1, refused},
        {true, false, 0, {}},
        {std::nullopt, false, 0, {}}, // the desktop does not say: nothing to switch
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        accessibility->exposed = c.exposed;
        accessibility->exposeRefused = c.refuses;
        launch();
        // Thirty seconds cover ten rounds of the three-second trust check, so a request repeated
        // by it would be counted.
        clock->advance(30);
        EXPECT_EQ(accessibility->exposeRequests, c.requests);
        const QString log = logged();
        // The phrase is common to both messages, so a count of one also rules out that success and
        // refusal were both logged.
        EXPECT_EQ(log.count("assistive technologies"), c.line.isEmpty() ? 0 : 1)
            << log.toStdString();
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(log.contains(c.line)) << log.toStdString();
        }
    }
}

TEST_F(AppDelegateTest, TrustIsCheckedEveryThreeSecondsWhileTheDelegateLives) {
    launch();
    const int start = controller->trustChecks;
    clock->advance(9);
    // Nine seconds at one check every three make three more checks.
    EXPECT_EQ(controller->trustChecks, start + 3);
    delegate.reset();
    clock->advance(9);
    // The controller went with the delegate, so only the clock is asked: a repeating check that
    // was still alive would leave work pending.
    EXPECT_FALSE(clock->hasPendingWork());
}

TEST_F(AppDelegateTest, GuardChangesPauseDictationAndPhasesKeepTheIcon) {
    launch();
    guardian->onChange(QString("Minecraft"));
    EXPECT_EQ(controller->appState.pausedFor(), QString("Minecraft"));
    // A phase change does not set the icon again while the right one is already in place. Once
    // another icon has been put there, the next phase change restores it.
    const int changes = tray->iconChanges;
    controller->onPhaseChange(AppState::Phase::listening);
    EXPECT_EQ(tray->iconChanges, changes);
    const QIcon other;
    tray->setIcon(other);
    controller->onPhaseChange(AppState::Phase::idle);
    EXPECT_EQ(tray->icon(), &PillGlyph::appIcon());
}

TEST_F(AppDelegateTest, UpdateCallbacksHopToTheMainThread) {
    launch();
    EXPECT_TRUE(delegate->supportsGentleScheduledUpdateReminders());
    EXPECT_TRUE(delegate->shouldHandleShowingScheduledUpdate(true));
    EXPECT_TRUE(delegate->shouldHandleShowingScheduledUpdate(false));
    ASSERT_EQ(framework->delegate, delegate.get());

    // The callback comes from another thread, as the framework may do. Joining first proves that
    // it has returned, and the version is still unset, so the change was queued and not made on
    // that thread.
    std::thread([&] { framework->delegate->didFindValidUpdate("2.0"); }).join();
    EXPECT_EQ(updates->offered, std::nullopt);
    clock->runUntilIdle();
    EXPECT_EQ(updates->offered, QString("2.0"));
    QMenu& menu = openMenu();
    EXPECT_TRUE(menu.actions()[0]->isVisible());
    EXPECT_EQ(menu.actions()[0]->text(), "Install Update: Tavrin 2.0…");

    std::thread([&] { framework->delegate->didNotFindUpdate(); }).join();
    // Finding no update withdraws the version offered before, and the menu hides its item at the
    // next opening.
    clock->runUntilIdle();
    EXPECT_EQ(updates->offered, std::nullopt);
    openMenu();
    EXPECT_FALSE(menu.actions()[0]->isVisible());

    const int activations = app->activations;
    framework->delegate->willHandleShowingUpdate();
    clock->runUntilIdle();
    EXPECT_EQ(app->activations, activations + 1);
}

TEST_F(AppDelegateTest, CallbacksAfterTheDelegateIsGoneDoNothing) {
    launch();
    auto* callbacks = framework->delegate;
    // Queued while the delegate lives but run after it is destroyed. The queued work must notice
    // this and leave the record untouched.
    callbacks->didFindValidUpdate("3.0");
    delegate.reset();
    clock->runUntilIdle();
    EXPECT_EQ(updates->offered, std::nullopt);
}

TEST(AppDelegateSettingsTab, UnknownObjectsMeanTheShortcutTab) {
    EXPECT_EQ(AppDelegate::settingsTab(QString("dictionary")), "dictionary");
    // Tab names are matched with their case: "pill" is a known tab, "Pill" is not.
    EXPECT_EQ(AppDelegate::settingsTab(QString("Pill")), "shortcut");
    EXPECT_EQ(AppDelegate::settingsTab(QVariant()), "shortcut");
}

} // namespace

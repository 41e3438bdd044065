/*
 * Drives the settings window, the microphone picker and the tray menu on a real X desktop, and
 * skips where there is none. The fixture installs process-wide platform services before a case and
 * takes them out after it, while preferences, usage and window state sit in memory. A case acts
 * through a widget, a synthetic key or the model, then polls with `waitUntil`, since the window
 * manager and the sound server answer in their own time.
 */
#include "AppDelegate.h"
#include "DesktopSupport.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/NoSoftwareUpdates.h"
#include "Platform/Linux/PulseAudioHardware.h"
#include "Platform/Linux/QtStatusTray.h"
#include "Platform/Linux/XdgAutostart.h"
#include "Platform/MenuBar.h"
#include "Platform/RealScheduler.h"
#include "Platform/Sim/MemoryDefaults.h"
#include "Platform/StatusTray.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/Preferences.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/ShortcutPane.h"
#include "Updates.h"
#include "Usage.h"
#include "XTestClient.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

class Dictation : public SettingsModel::Dictation {
public:
    AppState& state() override { return appState; }
    void applyHotkey() override {}
    void suspendHotkey() override {}
    void refreshIfTrustChanged() override {}
    AppState appState;
};

// The comparison adds 1 or 0 for a top-level widget. Visibility is part of it because a closed
// window can live on hidden and would otherwise be counted.
int settingsWindows() {
    int count = 0;
    for (auto* widget : QApplication::topLevelWidgets())
        count += widget->windowTitle() == "Tavrin" && widget->isVisible();
    return count;
}

class SettingsOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        Platform::setScheduler(std::make_unique<Platform::RealScheduler>());
        Platform::setAudioHardware(std::make_unique<Platform::Linux::PulseAudioHardware>());
        Platform::setLoginItems(std::make_unique<Platform::Linux::XdgAutostart>());
        // Goes to each controller that `window` makes, so what one controller saves there, the
        // next one in the same test can read. `prefs` has a defaults object of its own.
        store = std::make_shared<Platform::Sim::MemoryDefaults>();
        prefs = std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemoryDefaults>());
    }
    void TearDown() override {
        Platform::setLoginItems(nullptr);
        Platform::setAudioHardware(nullptr);
        Platform::setScheduler(nullptr);
    }

    // The controller gets raw pointers to `prefs` and `usage`, so it must be gone before the
    // fixture is; a local in the test body meets this.
    std::unique_ptr<SettingsWindowController> window() {
        return std::make_unique<SettingsWindowController>(
            std::make_unique<Dictation>(), nullptr,
            SettingsWindowController::Shared{prefs.get(), &usage, &Updates::shared(), store});
    }

    std::shared_ptr<Platform::Sim::MemoryDefaults> store;
    std::unique_ptr<Preferences> prefs;
    Usage usage{std::make_shared<Platform::Sim::MemoryDefaults>()};
};

TEST_F(SettingsOnDesktop, TheRecorderTakesRightCtrlPressedOnTheKeyboard) {
    auto settings = window();
    settings->show(SettingsTab::shortcut);
    QWidget* shown = settings->window();
    shown->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return shown->isActiveWindow(); })) << "the window took no keys";
    auto* recorder = settings->view()->findChild<ShortcutRecorder*>();
    ASSERT_TRUE(recorder);
    recorder->click();
    // Without this check, a click that started nothing would leave the wait below true at once,
    // and the failure would show only as a wrong hotkey.
    ASSERT_TRUE(settings->model().recording());
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.tap(105); // right Control, by keycode
    EXPECT_TRUE(waitUntil([&] { return !settings->model().recording(); }));
    // The key arrives as X keycode 105 but is stored as a lone modifier with code 62, so the
    // stored number is not the X keycode.
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Hotkey::Kind::modifier, 62, 0}));
    shown->grab().save(artifactPath("settings-shortcut.png"));
}

TEST_F(SettingsOnDesktop, TheFrameComesBackAfterARestart) {
    QRect placed;
    {
        // Leaving this block destroys the first controller, which is the restart; the fixture's
        // members carry over to the second.
        auto settings = window();
        settings->show(SettingsTab::general);
        QWidget* shown = settings->window();
        ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
        shown->resize(820, 640);
        shown->move(120, 90);
        ASSERT_TRUE(waitUntil([&] { return shown->size() == QSize(820, 640); }));
        // Only the size was waited for. The window manager may still be moving the window, or
        // place it elsewhere than at 120, 90, so the frame is read after a rest and compared as
        // read.
        pause(300);
        placed = shown->geometry();
    }
    auto settings = window();
    settings->show(SettingsTab::general);
    EXPECT_TRUE(waitUntil([&] { return settings->window()->geometry() == placed; }))
        << "reopened at " << settings->window()->geometry().x() << ","
        << settings->window()->geometry().y();
}

TEST_F(SettingsOnDesktop, TheLoginSwitchWritesAndRemovesTheAutostartEntry) {
    auto settings = window();
    auto& model = settings->model();
    model.setLaunchAtLogin(true);
    EXPECT_TRUE(QFile::exists(Platform::Linux::XdgAutostart::entryPath()));
    EXPECT_TRUE(model.launchAtLogin());
    model.setLaunchAtLogin(false);
    EXPECT_FALSE(QFile::exists(Platform::Linux::XdgAutostart::entryPath()));
    EXPECT_FALSE(model.launchAtLogin());
}

TEST_F(SettingsOnDesktop, ThePickerListsTheMicrophoneAndKeepsItsChoiceWhenItGoes) {
    QProcess load;
    load.start("pactl", {"load-module", "module-remap-source", "master=tavrin_mic_feed.monitor",
                         "source_name=tavrin_settings_mic", "channels=1",
                         "source_properties=device.description=Settings"});
    ASSERT_TRUE(load.waitForFinished(5000));
    // `pactl load-module` prints the new module's index, which the unload below needs to name it.
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    const auto listed = [] {
        MicrophonePicker picker("tavrin_settings_mic", true, [](const QString&) {});
        return picker.menu()->currentText();
    };
    // The picker is built anew for each poll, so each look is a fresh listing. A miss here does
    // not end the test, so the module is still unloaded.
    EXPECT_TRUE(waitUntil([&] { return listed() == "Settings"; }));
    ASSERT_EQ(QProcess::execute("pactl", {"unload-module", module}), 0);
    EXPECT_TRUE(waitUntil([&] { return listed() == "Chosen mic (not connected)"; }));
}

TEST_F(SettingsOnDesktop, TheTraysSettingsItemOpensOneWindow) {
    Platform::setApplication(std::make_unique<Platform::Linux::LinuxApplication>());
    Platform::setSoftwareUpdates(std::make_unique<Platform::Linux::NoSoftwareUpdates>());
    Platform::setStatusTray(std::make_unique<Platform::Linux::QtStatusTray>());
    {
        AppDelegate delegate(AppDelegate::builtServices());
        delegate.applicationDidFinishLaunching();
        QAction* settings = nullptr;
        for (auto* action : delegate.statusMenu()->actions())
            if (action->text() == "Settings…")
                settings = action;
        ASSERT_TRUE(settings);
        settings->trigger();
        ASSERT_TRUE(waitUntil([] { return settingsWindows() == 1; }));
        settings->trigger();
        // The count is 1 already, so a wait for 1 would pass at once; the rest gives a second
        // window time to appear.
        pause(300);
        EXPECT_EQ(settingsWindows(), 1);
    }
    Platform::setStatusTray(nullptr);
    Platform::setMenuBar(nullptr);
    Platform::setSoftwareUpdates(nullptr);
    Platform::setApplication(nullptr);
}

} // namespace

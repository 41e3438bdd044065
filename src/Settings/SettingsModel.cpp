/*
 * Reads permissions, microphones and the login item from the platform and publishes them through
 * changed, mostly by way of assign, which stays quiet when a value is the same. Polling is a chain
 * of timers: each refreshes and then books the next, until stopPolling cancels it. A recording
 * runs from startRecording, which suspends the talk key and installs the monitor, through
 * handleRecorderEvent, which judges each key, to stopRecording or pickHotkey, after which the key
 * is applied again.
 */
#include "Settings/SettingsModel.h"

#include "Dictation/DictationController.h"
#include "Dictation/GameGuard.h"
#include "Dictation/Microphones.h"
#include "Model/HotkeyCapture.h"
#include "Model/Preferences.h"
#include "Platform/Accessibility.h"
#include "Platform/Application.h"
#include "Platform/CaptureAccess.h"
#include "Platform/KeyCodes.h"
#include "Platform/Log.h"
#include "Platform/LoginItems.h"
#include "Platform/ModifierKeys.h"
#include "Platform/PrivacyAccess.h"
#include "Settings/RecorderMonitor.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

// Forwards to a controller held by reference, so the controller must outlive this object.
class ControllerDictation : public SettingsModel::Dictation {
public:
    explicit ControllerDictation(DictationController& controller) : controller(controller) {}
    AppState& state() override { return controller.state; }
    void applyHotkey() override { controller.applyHotkey(); }
    void suspendHotkey() override { controller.suspendHotkey(); }
    void refreshIfTrustChanged() override { controller.refreshIfTrustChanged(); }

private:
    DictationController& controller;
};

// The flag bit each accepted modifier key sets while it is down; Caps Lock is not accepted.
std::optional<std::uint64_t> modifierFlag(std::uint16_t keyCode) {
    const auto* key = Platform::ModifierKeys::find(keyCode);
    if (!key || !key->family)
        return std::nullopt;
    return key->family;
}

// No settings pages exist on this desktop: Accessibility is the AT-SPI bus switched on, the
// microphone is the desktop's sound settings when it has them.
bool openSystemPage(const QString& anchor) {
    if (anchor == "Privacy_Accessibility") {
        QDBusInterface status("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                              QDBusConnection::sessionBus());
        status.call("Set", "org.a11y.Status", "IsEnabled", QVariant::fromValue(QDBusVariant(true)));
        return true;
    }
    // The answer matters to requestMic, which turns false into noSoundSettings.
    if (anchor == "Privacy_Microphone")
        return Platform::privacyAccess().openPane(anchor);
    Log::info("settings: no settings page for " + anchor);
    return false;
}

} // namespace

std::unique_ptr<SettingsModel::Dictation> SettingsModel::over(DictationController& controller) {
    return std::make_unique<ControllerDictation>(controller);
}

// Nothing is read here: the permissions keep their defaults until the first refreshPermissions.
// The controller and preferences are held by reference and must outlive the model, while the
// guardian may be null. The three functions are public members, so they can be replaced after
// construction.
SettingsModel::SettingsModel(Dictation& controller, GameGuard* guardian, Preferences& prefs,
                             QObject* parent)
    : QObject(parent), controller(controller), guardian(guardian), prefs(prefs),
      beep([] { QApplication::beep(); }), openPage(openSystemPage),
      makeMonitor([](SettingsModel& model) { return RecorderMonitor::install(model); }) {}

SettingsModel::~SettingsModel() {
    stopPolling();
}

void SettingsModel::setTab(SettingsTab tab) {
    assign(tabValue, tab);
}

SettingsModel::MicStatus SettingsModel::readMicStatus() const {
    // Having a microphone to resolve stands for permission. notDetermined is never returned, so
    // that status lasts only until the first refresh.
    return Microphones::resolve(QString()) ? MicStatus::authorized : MicStatus::denied;
}

void SettingsModel::refreshPermissions() {
    // Each assign emits on its own, so one refresh can emit changed up to five times, and a
    // directly connected listener may see later fields still holding their old values.
    assign(micStatusValue, readMicStatus());
    assign(noMicrophoneValue, Microphones::all().empty());
    assign(accessibilityValue, Platform::accessibility().isProcessTrusted());
    assign(inputMonitoringValue, Platform::keyEvents().preflightListenEventAccess());
    assign(launchAtLoginValue,
           Platform::loginItems().status() == Platform::LoginItems::Status::enabled);
    // During a recording the talk key is suspended, so the controller is left alone until it ends.
    if (!recordingValue)
        controller.refreshIfTrustChanged();
}

void SettingsModel::startPolling() {
    // Cancelling first means that a second call restarts the chain instead of running two side by
    // side.
    stopPolling();
    refreshPermissions();
    schedulePoll();
}

void SettingsModel::schedulePoll() {
    QPointer<SettingsModel> self(this);
    pollTimer = Runtime::scheduler().after(pollInterval, [self] {
        if (!self)
            return;
        // This timer has already run, so its id is dropped before the refresh; schedulePoll then
        // stores the next one.
        self->pollTimer.reset();
        self->refreshPermissions();
        self->schedulePoll();
    });
}

void SettingsModel::stopPolling() {
    // The exchange empties pollTimer before the cancel, so another call finds nothing to do.
    if (pollTimer)
        Runtime::scheduler().cancel(*std::exchange(pollTimer, std::nullopt));
}

void SettingsModel::requestMic() {
    // Once the status has been read, asking again means opening the sound settings; only before
    // that is access requested.
    if (micStatusValue != MicStatus::notDetermined) {
        assign(noSoundSettingsValue, !openPage("Privacy_Microphone"));
        refreshPermissions();
        return;
    }
    QPointer<SettingsModel> self(this);
    // The answer itself is ignored: the status is read afresh from a posted task, and the pointer
    // covers a model destroyed in the meantime.
    Platform::captureAccess().requestAccess([self](bool) {
        Runtime::scheduler().post([self] {
            if (self)
                self->refreshPermissions();
        });
    });
}

void SettingsModel::revealApp() {
    // Captures nothing of the model, so the folder opens even if the model is gone by then. It is
    // the folder around the bundle: /opt/tools/app opens /opt/tools.
    Runtime::scheduler().after(revealDelay, [] {
        const QString bundle = Platform::application().bundlePath();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(bundle).absolutePath()));
    });
}

void SettingsModel::setLaunchAtLogin(bool on) {
    auto& items = Platform::loginItems();
    const auto failure = on ? items.registerApp() : items.unregisterApp();
    if (failure)
        beep();
    // Read back instead of copied from `on`, so a failed change does not publish a state the login
    // item never reached.
    assign(launchAtLoginValue, items.status() == Platform::LoginItems::Status::enabled);
}

void SettingsModel::open(const QString& anchor) {
    openPage(anchor);
    refreshPermissions();
}

void SettingsModel::evaluateGuard() {
    if (guardian)
        guardian->evaluate();
}

void SettingsModel::setHotkey(const Hotkey& hotkey) {
    // applyHotkey is given no key, so the preference is written before it is called.
    prefs.setHotkey(hotkey);
    controller.applyHotkey();
    emit changed();
}

void SettingsModel::pickHotkey(const Hotkey& hotkey) {
    // stopRecording is not used here because it would apply the old key before setHotkey applies
    // the new one.
    if (recordingValue) {
        // The suspended key stays off until the new one is applied.
        recorderMonitor.reset();
        recordingValue = false;
        refusal.reset();
    }
    setHotkey(hotkey);
}

void SettingsModel::startRecording() {
    if (recordingValue)
        return;
    recordingValue = true;
    refusal.reset();
    emit changed();
    controller.suspendHotkey();
    pendingModifier.reset();
    // Installed last, so no event arrives before the talk key is suspended and the pending
    // modifier cleared.
    recorderMonitor = makeMonitor(*this);
}

void SettingsModel::stopRecording() {
    recorderMonitor.reset();
    // Harmless when nothing is being recorded: the talk key is applied again only if a recording
    // really ended.
    const bool was = std::exchange(recordingValue, false);
    const bool hadRefusal = refusal.has_value();
    refusal.reset();
    if (was || hadRefusal)
        emit changed();
    if (was)
        controller.applyHotkey();
}

bool SettingsModel::handleRecorderEvent(const Platform::KeyEvent& event) {
    using Platform::EventType;
    if (event.type == EventType::keyDown) {
        // A modifier held for this key was part of a combination, not a choice of its own, so
        // its release must not be taken for one.
        pendingModifier.reset();
        // Bits outside the mask are dropped so that they do not become part of the combination:
        // flags 0x120100 leave 0x120000.
        const std::uint64_t modifiers = event.flags & comboMask;
        // Tested before the modifiers, so Escape cancels even with some held and cannot be part of
        // a combination.
        if (event.keyCode == Platform::KeyCode::escape) {
            stopRecording();
        } else if (modifiers != 0) {
            const Hotkey combo{Hotkey::Kind::combo, event.keyCode, modifiers};
            // A refused combination leaves the recorder running, with the reason published, so
            // another can be tried.
            if (auto why = HotkeyCapture::refusal(combo); !why.isEmpty()) {
                beep();
                refusal = std::move(why);
                emit changed();
            } else {
                stopRecording();
                setHotkey(combo);
            }
        } else {
            // A key without modifiers is not accepted; the recording goes on.
            beep();
        }
        return true;
    }
    // Key releases are not swallowed and go on to the application.
    if (event.type != EventType::flagsChanged)
        return false;
    const auto flag = modifierFlag(event.keyCode);
    if (!flag)
        return true;
    // The flags are those after the event, so the key's own bit still set means a press and
    // cleared means a release.
    if (event.flags & *flag) {
        // The latest press wins. Press A, press B, release A: nothing matches. Release B: B is
        // chosen.
        pendingModifier = event.keyCode;
    } else if (pendingModifier == event.keyCode) {
        stopRecording();
        setHotkey(Hotkey{Hotkey::Kind::modifier, event.keyCode, 0});
    }
    return true;
}

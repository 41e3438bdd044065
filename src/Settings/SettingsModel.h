#pragma once

#include "Model/AppState.h"
#include "Model/Hotkey.h"
#include "Platform/KeyEvents.h"
#include "Runtime/Scheduler.h"
#include "Settings/SettingsTab.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DictationController;
class GameGuard;
class Preferences;

// The settings window's shared state: the selected tab, the permissions as last read, the
// talk-key recorder and the login item. Every pane reads it; `changed` announces any published
// change. Main thread only.
class SettingsModel : public QObject {
    Q_OBJECT

public:
    // What the panes drive of the dictation controller.
    class Dictation {
    public:
        virtual ~Dictation() = default;
        virtual AppState& state() = 0;
        virtual void applyHotkey() = 0;
        virtual void suspendHotkey() = 0;
        virtual void refreshIfTrustChanged() = 0;
    };
    // The dictation controller itself.
    static std::unique_ptr<Dictation> over(DictationController& controller);

    enum class MicStatus { notDetermined, denied, authorized };

    static constexpr double pollInterval = 1.5;
    static constexpr double revealDelay = 0.6;
    static constexpr std::uint64_t comboMask = 0x1E0000;

    SettingsModel(Dictation& controller, GameGuard* guardian, Preferences& prefs,
                  QObject* parent = nullptr);
    ~SettingsModel() override;

    SettingsTab tab() const { return tabValue; }
    void setTab(SettingsTab tab);
    MicStatus micStatus() const { return micStatusValue; }
    bool accessibilityGranted() const { return accessibilityValue; }
    bool inputMonitoringGranted() const { return inputMonitoringValue; }
    bool recording() const { return recordingValue; }
    bool launchAtLogin() const { return launchAtLoginValue; }
    // The microphone's "Allow…" found no sound settings to open.
    bool noSoundSettings() const { return noSoundSettingsValue; }
    // No input device at all is connected, as last read: there is nothing to allow.
    bool noMicrophone() const { return noMicrophoneValue; }
    // Why the last key pressed while recording was not taken; cleared when a recording starts
    // or ends.
    const std::optional<QString>& recorderRefusal() const { return refusal; }
    bool polling() const { return pollTimer.has_value(); }

    void refreshPermissions();
    void startPolling();
    void stopPolling();
    void requestMic();
    void revealApp();
    void setLaunchAtLogin(bool on);
    void open(const QString& anchor);
    // Also asks the game guard to look again, when there is one.
    void evaluateGuard();

    void setHotkey(const Hotkey& hotkey);
    // A quick pick or a "Use …" button: ends a recording first, so that the key the recording
    // suspended comes back once, as the new key.
    void pickHotkey(const Hotkey& hotkey);
    void startRecording();
    void stopRecording();
    // One key event while recording; answers whether it was swallowed.
    bool handleRecorderEvent(const Platform::KeyEvent& event);

    Dictation& controller;
    GameGuard* const guardian;
    Preferences& prefs;

    // The system beep.
    std::function<void()> beep;
    // Opens the desktop's settings for a privacy anchor; false when there are none.
    std::function<bool(const QString& anchor)> openPage;
    // Installs the recorder's key-event monitor, which hands every key event to the model
    // while it lives.
    std::function<std::unique_ptr<QObject>(SettingsModel&)> makeMonitor;

signals:
    void changed();

private:
    template <class T> void assign(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        emit changed();
    }
    void schedulePoll();
    MicStatus readMicStatus() const;

    SettingsTab tabValue = SettingsTab::shortcut;
    MicStatus micStatusValue = MicStatus::notDetermined;
    bool accessibilityValue = false;
    bool inputMonitoringValue = false;
    bool recordingValue = false;
    bool launchAtLoginValue = false;
    bool noSoundSettingsValue = false;
    bool noMicrophoneValue = false;
    std::optional<QString> refusal;
    std::unique_ptr<QObject> recorderMonitor;
    std::optional<std::uint16_t> pendingModifier;
    std::optional<Runtime::Scheduler::TimerId> pollTimer;
};

#pragma once

#include "Settings/Hotkey.h"
#include "Settings/SettingsPane.h"

#include <QPushButton>
#include <array>
#include <optional>
#include <utility>

class AppState;
class Preferences;
class SettingsModel;

// The Shortcut tab: the talk key and its recorder, whether Tavrin can hear it, the quick picks,
// the gestures and the Esc switch.
class ShortcutPane : public SettingsPane {
public:
    struct QuickPick {
        Hotkey hotkey;
        QString description;
    };
    static const std::array<QuickPick, 5>& quickPicks();
    // The description of a quick pick; empty for any other key.
    static QString description(const Hotkey& hotkey);

    static inline const Hotkey rightControl{Hotkey::Kind::modifier, 62, 0};
    static inline const Hotkey controlOptionD{Hotkey::Kind::combo, 2,
                                              Hotkey::control | Hotkey::option};

    ShortcutPane(SettingsModel& model, Preferences& prefs, AppState& state);

protected:
    void build(QVBoxLayout* column) override;

private:
    QWidget* statusRow();
    QWidget* quickPickRow(const QuickPick& pick);

    SettingsModel& model;
    Preferences& prefs;
    AppState& state;
    std::pair<std::optional<QString>, bool> stateShown;
};

// The talk key as a button: a click starts a recording, a second click cancels it.
class ShortcutRecorder : public QPushButton {
public:
    ShortcutRecorder(SettingsModel& model, const Hotkey& hotkey, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SettingsModel& model;
};

#pragma once

#include "Model/Hotkey.h"
#include "Platform/KeyCodes.h"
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
    // Fn is not among them: it never reaches this desktop.
    static const std::array<QuickPick, 4>& quickPicks();
    // The description of a quick pick; empty for any other key.
    static QString description(const Hotkey& hotkey);

    static inline const Hotkey fn{Hotkey::Kind::modifier, Platform::KeyCode::fn, 0};
    static inline const Hotkey rightControl{Hotkey::Kind::modifier, Platform::KeyCode::rightControl,
                                            0};
    static inline const Hotkey controlOptionD{Hotkey::Kind::combo, Platform::KeyCode::d,
                                              Hotkey::control | Hotkey::option};

    ShortcutPane(SettingsModel& model, Preferences& prefs, AppState& state);

protected:
    void build(QVBoxLayout* column) override;

private:
    QWidget* keySection();
    QWidget* statusRow(QWidget* parent);
    QWidget* quickPickRow(const QuickPick& pick, QWidget* parent);
    QWidget* gestureSection();
    QWidget* fnSection();

    SettingsModel& model;
    Preferences& prefs;
    AppState& state;
    std::pair<std::optional<QString>, bool> stateShown;
};

// The talk key as a button: a click, or Space or Return while it has the focus, starts a
// recording; a second one cancels it. Its look eases between idle and recording; while
// recording its symbol pulses.
class ShortcutRecorder : public QPushButton {
    Q_OBJECT

public:
    static constexpr double lookSeconds = 0.15;
    static constexpr double pulseSeconds = 1.0;
    static constexpr double frameInterval = 1.0 / 30;
    // Room around the text, and the least width.
    static constexpr int sideInset = 10;
    static constexpr int edgeInset = 4;
    static constexpr int leastWidth = 110;

    // The record symbol's opacity `seconds` into its pulse: 1 at each period's start, 0.35 at
    // its middle.
    static double pulseOpacity(double seconds);

    explicit ShortcutRecorder(SettingsModel& model, QWidget* parent = nullptr);

    // Shows `hotkey`, or the recording; a change between the two eases into the new look.
    void present(const Hotkey& hotkey);

    // 0 idle, 1 recording; between them while the look eases.
    double lookShown() const { return look; }
    double symbolOpacity() const;
    // Where the label's text is drawn.
    QRect textRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont labelFont() const;
    int iconWidth() const;
    void tick();

    SettingsModel& model;
    bool recordingShown;
    double look;
    double lookFrom;
    double started;
};

#pragma once

#include "Model/AppState.h"
#include "Model/Milestone.h"
#include "Model/PillNotice.h"
#include "Model/PillStyle.h"

#include <QString>
#include <map>
#include <optional>

// The speech model's state as the loading phase words it.
struct PillModelState {
    enum class Kind { downloading, failed, checking, preparing, ready };
    Kind kind = Kind::ready;
    // Downloaded fraction, 0 to 1, for `downloading`.
    double fraction = 0;

    bool operator==(const PillModelState&) const = default;
};

// What the pill shows at one moment.
struct PillInput {
    using Phase = AppState::Phase;

    Phase phase = Phase::idle;
    double level = 0;
    bool latched = false;
    std::optional<QString> errorMessage;
    std::optional<QString> pausedFor;
    std::optional<Milestone> celebrating;
    std::optional<PillNotice> notice;
    // The panel is shown or being shown; false while it fades out.
    bool presented = false;
    // What the loading phase says of the speech model.
    PillModelState model;
    // The keys that paste the copied text, and why it was copied rather than pasted.
    QString pasteKeys = QStringLiteral("Ctrl+V");
    AppState::CopiedReason copiedReason = AppState::CopiedReason::noAccessibility;

    static PillInput from(const AppState& state, bool presented);

    bool operator==(const PillInput&) const = default;
};

// The phase a pill presents and the moments its changes record, kept by one view across
// redraws. Times are pill-clock seconds handed in by the caller.
class PillPresentation {
public:
    using Phase = AppState::Phase;

    Phase shown() const { return shownPhase; }
    std::optional<double> morphStart() const { return morph; }
    std::optional<double> listenStart() const { return listen; }
    std::optional<double> celebrateStart() const { return celebrate; }

    void appear(const PillInput& input);
    // Only changes are reported, never the first value.
    void phaseChanged(Phase phase, double clock, bool reduceMotion);
    // `input` already holds the new `presented`.
    void presentedChanged(const PillInput& input, double clock);

    // The listening shape is kept until the morph begins.
    bool holding(double t) const;
    bool listeningOrHeld(double t) const;
    // Paused and unlocked always show words.
    bool textMode(const PillLook& look) const;
    bool compact(const PillLook& look) const { return !textMode(look); }

private:
    Phase shownPhase = Phase::listening;
    std::optional<double> morph;
    std::optional<double> listen;
    std::optional<double> celebrate;
};

QString pillLabel(AppState::Phase shown, const PillInput& input);
std::optional<QString> pillHint(AppState::Phase shown, const PillInput& input);

// Our own drawings stand in for the platform's symbols.
enum class PillIcon {
    none,
    warning,   // a filled triangle with an exclamation mark
    clipboard, // a filled clipboard
    pause,     // a filled circle with a pause mark
    sparkles,
    dotsSlot,  // empty, the size of the thinking dots
    effectSlot // empty, where the slotted effect is drawn
};
enum class PillIconTint { none, orange, ink, softWhite, yellow };

struct PillIconChoice {
    PillIcon icon = PillIcon::none;
    PillIconTint tint = PillIconTint::none;

    bool operator==(const PillIconChoice&) const = default;
};

PillIconChoice pillIcon(AppState::Phase shown, bool textMode, const PillEffects& effects);

// The thinking animation of a phase: the dots engine's state by its raw value and, for the
// loading phase, a fixed preset; without one the preset is resolved for the dots' size.
struct PillOrbChoice {
    struct Preset {
        double speed = 0;
        std::map<QString, double> options;

        bool operator==(const Preset&) const = default;
    };

    QString state;
    std::optional<Preset> preset;

    bool operator==(const PillOrbChoice&) const = default;
};

std::optional<PillOrbChoice> pillOrbChoice(AppState::Phase shown, ThinkingStyle thinking);

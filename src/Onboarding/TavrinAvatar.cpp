/*
 * Maps a dictation phase, a level and a mood onto the input and look that `LivePill` takes. The
 * constructor and `set` both go through `input`, `calm` and `glad`, so a pill changed later
 * matches one built that way.
 */
#include "Onboarding/TavrinAvatar.h"

namespace {

constexpr double avatarScale = 1.9;
constexpr double stillFrame = 1.2;

QString avatarName(bool happy) {
    return happy ? QStringLiteral("Tavrin, smiling") : QStringLiteral("Tavrin, the marshmallow");
}

} // namespace

PillLook TavrinAvatar::calm() {
    PillLook look;
    look.cheeks = true;
    look.showsText = false;
    look.size = PillSize::large;
    look.color = PillColor::glass;
    look.colorfulDots = true;
    look.thinking = ThinkingStyle::web;
    look.effects = PillEffects{PillEffect::face};
    look.face = FaceStyle::classic;
    look.faceColored = false;
    look.glasses = GlassesStyle::visor;
    look.faceShape = FaceShape::tavrin;
    look.tavrinBuild = MarshmallowBuild::smooth;
    look.finish = PillFinish::glass;
    look.tint = 0.35;
    look.marshmallow = MarshmallowFlavor::white;
    return look;
}

// Built on the calm look, so a change there carries over; only the face and cheeks differ.
PillLook TavrinAvatar::glad() {
    PillLook look = calm();
    look.face = FaceStyle::happy;
    look.cheeks = false;
    return look;
}

// Transcribing passes on no level. Any other phase becomes listening, and a level counts only if
// the phase really was listening: idle at 0.6 gives listening at 0.
PillInput TavrinAvatar::input(AppState::Phase phase, double level) {
    PillInput in;
    in.presented = true;
    if (phase == AppState::Phase::transcribing) {
        in.phase = phase;
        return in;
    }
    in.phase = AppState::Phase::listening;
    in.level = phase == AppState::Phase::listening ? level : 0;
    return in;
}

// The input is worked out once and captured by value, so the closure gives the same answer until
// `set` replaces it. Reduced motion is settled here; `set` doesn't touch it.
TavrinAvatar::TavrinAvatar(AppState::Phase phase, double level, bool happy, bool reduceMotion,
                           QWidget* parent)
    : LivePill([in = input(phase, level)](double) { return in; }, happy ? glad() : calm(),
               avatarScale, reduceMotion ? std::optional(stillFrame) : std::nullopt, parent) {
    setFixedSize(240, 150);
    setAccessibleName(avatarName(happy));
}

void TavrinAvatar::set(AppState::Phase phase, double level, bool happy) {
    setInput([in = input(phase, level)](double) { return in; });
    setLook(happy ? glad() : calm());
    setAccessibleName(avatarName(happy));
}

TavrinAvatar* makeWelcomePill(bool reduceMotion, QWidget* parent) {
    return new TavrinAvatar(AppState::Phase::idle, 0, true, reduceMotion, parent);
}

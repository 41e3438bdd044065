#include "Pill/PillPanelView.h"

#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Orb/OrbEngine.h"

void HUDPresence::setPresented(bool presented) {
    value = presented;
    emit changed();
}

HUDView::HUDView(AppState& state, HUDPresence& presence, Preferences& prefs, Usage& usage,
                 std::unique_ptr<PillFramePainter> painter)
    : state(state), presence(presence), prefs(prefs), usage(usage), painter(std::move(painter)) {}

HUDView::~HUDView() {
    stop();
}

PillInput HUDView::input() const {
    return PillInput::from(state, presence.presented());
}

PillLook HUDView::look() const {
    PillLook look = usage.look(prefs);
    look.keepAllowedEffects();
    if (state.phase() == AppState::Phase::unlocked && state.celebrating())
        return wearingRewards(look, *state.celebrating());
    return look;
}

void HUDView::attach(Platform::OverlayPanel* target) {
    panel = target;
}

void HUDView::start() {
    if (running())
        return;
    drawFrame();
    timer = Platform::scheduler().after(1 / maxFPS, [this] { tick(); });
}

void HUDView::stop() {
    if (!timer)
        return;
    Platform::scheduler().cancel(*timer);
    timer.reset();
}

void HUDView::tick() {
    timer.reset();
    start();
}

void HUDView::drawFrame() {
    if (!panel)
        return;
    panel->setContent(
        painter->frame(input(), look(), OrbClock::animationTime(), canvas, panel->pixelRatio()));
}

PillLook wearingRewards(PillLook look, const Milestone& milestone) {
    if (milestone.skin)
        look.color = *milestone.skin;
    if (milestone.effect) {
        look.effects.insert(*milestone.effect);
        look.keepAllowedEffects();
    }
    if (milestone.face) {
        look.effects = {PillEffect::face};
        look.keepAllowedEffects();
        look.face = *milestone.face;
    }
    if (milestone.finish)
        look.finish = *milestone.finish;
    return look;
}

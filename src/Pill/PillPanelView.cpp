/*
 * Keeps the pill's panel drawn: gathers state and settings into a PillInput and a PillLook and has
 * the painter turn them into a frame. start draws at once and sets a one-shot timer; tick clears
 * it and calls start again, until stop cancels it.
 */
#include "Pill/PillPanelView.h"

#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Orb/OrbEngine.h"

void PillPanelPresence::setPresented(bool presented) {
    value = presented;
    emit changed();
}

PillPanelView::PillPanelView(AppState& state, PillPanelPresence& presence, Preferences& prefs,
                             Usage& usage, std::unique_ptr<PillFramePainter> painter)
    : state(state), presence(presence), prefs(prefs), usage(usage), painter(std::move(painter)) {}

PillPanelView::~PillPanelView() {
    // The pending timer's callback holds `this`, so it must be cancelled before the object goes.
    stop();
}

PillInput PillPanelView::input() const {
    PillInput input = PillInput::from(state, presence.presented());
    input.model = modelState;
    return input;
}

PillLook PillPanelView::look() const {
    PillLook look = usage.look(prefs);
    look.keepAllowedEffects();
    if (state.phase() == AppState::Phase::unlocked && state.celebrating())
        return wearingRewards(look, *state.celebrating());
    return look;
}

void PillPanelView::attach(Platform::OverlayPanel* target) {
    panel = target;
}

void PillPanelView::start() {
    if (running())
        return;
    drawFrame();
    timer = Runtime::scheduler().after(1 / maxFPS, [this] { tick(); });
}

void PillPanelView::stop() {
    if (!timer)
        return;
    Runtime::scheduler().cancel(*timer);
    timer.reset();
}

void PillPanelView::tick() {
    // Must come before start, which returns at once while a timer is set.
    timer.reset();
    start();
}

void PillPanelView::drawFrame() {
    if (!panel)
        return;
    panel->setContent(
        painter->frame(input(), look(), OrbClock::animationTime(), canvas, panel->pixelRatio()));
    // The painter words its label and hint by the last frame, so they are read after it is drawn.
    panel->setAccessibilityLabel(painter->label());
    panel->setAccessibilityHint(painter->hint());
}

PillLook wearingRewards(PillLook look, const Milestone& milestone) {
    if (milestone.skin)
        look.color = *milestone.skin;
    if (milestone.effect) {
        look.effects.insert(*milestone.effect);
        look.keepAllowedEffects();
    }
    if (milestone.face) {
        // A face replaces the whole set, including an effect inserted just above.
        look.effects = {PillEffect::face};
        look.keepAllowedEffects();
        look.face = *milestone.face;
    }
    if (milestone.finish)
        look.finish = *milestone.finish;
    return look;
}

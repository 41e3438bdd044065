/*
 * Holds the default look in two forms, a PillLook to try on and a run of writes to the stored
 * settings, and tests whether the pill already shows it. The shape and the effects come from
 * shared definitions, but the other values are spelled out in each function, so a change to one
 * has to be repeated wherever else it stands.
 */
#include "Settings/LookReset.h"

#include "Model/Preferences.h"

namespace LookReset {

namespace {

// The shape and effects of a fresh install: the tavrin shape with its face.
constexpr FaceShape defaultShape = FaceShape::tavrin;
const PillEffects& defaultEffects() {
    static const PillEffects effects{PillEffect::face};
    return effects;
}

bool hasColor(const PillLook& look) {
    return look.color != PillColor::glass && look.color != PillColor::off;
}

} // namespace

PillLook defaultLook() {
    PillLook look;
    look.cheeks = true;
    look.face = FaceStyle::classic;
    look.glasses = GlassesStyle::visor;
    look.faceColored = false;
    look.faceShape = defaultShape;
    look.finish.reset();
    look.marshmallow = MarshmallowFlavor::white;
    look.color = PillColor::glass;
    look.tint = 0.35;
    look.thinking = ThinkingStyle::web;
    look.effects = defaultEffects();
    look.size = PillSize::medium;
    look.colorfulDots = true;
    look.showsText = false;
    look.tavrinBuild = MarshmallowBuild::smooth;
    return look;
}

// The finish is written after the shape because a change of shape can itself move the stored
// finish.
void write(Preferences& prefs) {
    prefs.setFaceStyle(FaceStyle::classic);
    prefs.setGlassesStyle(GlassesStyle::visor);
    prefs.setFaceColored(false);
    prefs.setFaceShape(defaultShape);
    prefs.setPillFinish(PillFinish::glass);
    prefs.setMarshmallow(MarshmallowFlavor::white);
    prefs.setPillColor(PillColor::glass);
    prefs.setGlassTint(0.35);
    prefs.setThinkingStyle(ThinkingStyle::web);
    prefs.setPillEffects(defaultEffects());
    prefs.setPillSize(PillSize::medium);
    prefs.setColorfulDots(true);
    prefs.setHudShowsText(false);
}

// The colour is judged on the worn look, where off counts the same as glass; the other values are
// read from the stored settings.
bool isDefault(const Preferences& prefs, const PillLook& worn) {
    // The tint and the flavour do not count: neither shows on the default glass body.
    return !hasColor(worn) && prefs.pillFinish() == PillFinish::glass &&
           prefs.thinkingStyle() == ThinkingStyle::web && prefs.pillEffects() == defaultEffects() &&
           prefs.faceStyle() == FaceStyle::classic && prefs.glassesStyle() == GlassesStyle::visor &&
           !prefs.faceColored() && prefs.faceShape() == defaultShape &&
           prefs.pillSize() == PillSize::medium && prefs.colorfulDots() && !prefs.hudShowsText();
}

} // namespace LookReset

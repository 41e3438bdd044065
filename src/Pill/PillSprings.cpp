/*
 * Works out how large the pill should be and moves it there with damped springs. PillMetrics
 * derives target sizes and styling from an input, a look and a presentation; pillSize, stepAppear
 * and stepFaceLevel advance the PillSprings their caller passes in, which must persist between
 * frames for any motion to show. pillSize also reads the appear spring, so calling stepAppear
 * before or after it decides which value it sees. With frozenAt set, size and appearance jump to
 * their targets.
 */
#include "Pill/PillSprings.h"

#include <algorithm>
#include <cmath>

namespace {

using Phase = AppState::Phase;

constexpr double longGap = 0.25;
constexpr double frame = 1.0 / 60;
constexpr double longestStep = 0.05;
constexpr double subStep = 1.0 / 240;

double unit(double level) {
    return level > 0 ? std::min(level, 1.0) : 0; // NaN reads as 0
}

bool contains(const PillEffects& effects, PillEffect effect) {
    return effects.contains(effect);
}

} // namespace

double sizeFactor(PillSize size) {
    switch (size) {
    case PillSize::small:
        return 0.85;
    case PillSize::medium:
        break;
    case PillSize::large:
        return 1.2;
    }
    return 1.0;
}

double SpringValue::step(double target, double stiffness, double damping, double t) {
    if (last) {
        double dt = t - *last;
        if (dt > longGap)
            dt = frame;
        else if (dt <= 0)
            dt = 0;
        else
            dt = std::min(dt, longestStep);
        while (dt > 0) {
            const double h = std::min(dt, subStep);
            // The velocity is updated first and the value then moves by the new velocity; with
            // steps of at most 1/240 s this keeps stiff springs stable.
            velocity += h * (-stiffness * (value - target) - damping * velocity);
            value += h * velocity;
            dt -= h;
        }
    }
    last = t;
    return value;
}

void SpringValue::snap(double target) {
    value = target;
    velocity = 0;
}

PillMetrics::PillMetrics(const PillInput& input, const PillLook& look,
                         const PillPresentation& presentation, QSizeF contentSize,
                         std::optional<double> frozenAt)
    : input(input), look(look), presentation(presentation), contentSize(contentSize),
      frozenAt(frozenAt) {}

std::optional<MarshmallowBuild> PillMetrics::tavrin() const {
    if (compact() && look.faceShape == FaceShape::tavrin &&
        !contains(look.effects, PillEffect::pixels))
        return look.tavrinBuild;
    return std::nullopt;
}

bool PillMetrics::ringless() const {
    const auto& effects = look.effects;
    if (look.faceShape == FaceShape::circle && contains(effects, PillEffect::face))
        return true;
    return contains(effects, PillEffect::pixels) || contains(effects, PillEffect::gradient) ||
           contains(effects, PillEffect::equalizer);
}

bool PillMetrics::pixelsOnly(double t) const {
    const Phase shown = presentation.shown();
    const bool active = shown == Phase::listening || shown == Phase::loading ||
                        shown == Phase::transcribing || presentation.holding(t);
    return contains(look.effects, PillEffect::pixels) && compact() && active;
}

double PillMetrics::levelTerm(double t) const {
    // The level is dropped while the listening shape is held, so the pill comes to rest before it
    // morphs.
    return presentation.holding(t) ? 0 : unit(input.level);
}

QSizeF PillMetrics::targetSize(double t) const {
    const double s = scale();
    const bool active = listeningOrHeld(t);
    const double b = levelTerm(t);
    if (textMode()) {
        // An invalid size counts as not yet measured, like the zero size.
        const bool measured =
            contentSize.isValid() && !(contentSize.width() == 0 && contentSize.height() == 0);
        QSizeF size = measured ? contentSize : QSizeF(140, 40);
        if (active)
            size.rwidth() += 14 * b * s;
        return size;
    }
    if (tavrin()) {
        const double level = active ? b : 0;
        // A voice squashes the shape: at scale 1, level 1 turns 40 by 42 into 46.8 by 36.96.
        return {40 * (1 + 0.17 * level) * s, 42 * (1 - 0.12 * level) * s};
    }
    if (active && contains(look.effects, PillEffect::face) && look.faceShape == FaceShape::pill) {
        const double h = (34 + 6 * b) * s;
        return {h * 20 / 11, h};
    }
    if (active)
        return {(58 + 40 * b) * s, (26 + 4 * b) * s};
    if (look.faceShape != FaceShape::pill || contains(look.effects, PillEffect::pixels))
        return {36 * s, 36 * s};
    const Phase shown = presentation.shown();
    if (shown == Phase::loading || shown == Phase::transcribing)
        return {36 * 20.0 / 11 * s, 36 * s};
    return {36 * s, 36 * s};
}

// Goes with sizeDamping, branch by branch, so change both together. Critical damping is twice the
// root of the stiffness: for 230 about 30, so the paired 15 overshoots clearly, while 420 with 38
// hardly does.
double PillMetrics::sizeStiffness(double t) const {
    if (!input.presented)
        return 420;
    if (listeningOrHeld(t))
        return tavrin() ? 230 : 170;
    return 320;
}

double PillMetrics::sizeDamping(double t) const {
    if (!input.presented)
        return 38;
    if (listeningOrHeld(t))
        return tavrin() ? 15 : 22;
    return 19;
}

QSizeF PillMetrics::pillSize(PillSprings& springs, double t) const {
    const QSizeF target = targetSize(t);
    double tw = target.width();
    double th = target.height();
    const bool pixels = contains(look.effects, PillEffect::pixels);
    if (compact() && listeningOrHeld(t)) {
        if (look.faceShape == FaceShape::circle && !pixels) {
            tw = th;
        } else if (pixels) {
            // The pixels need room for their cells whatever the level.
            const double e = presentation.shown() == Phase::listening ? unit(input.level) : 0;
            const bool glass = look.material() == PillFinish::glass;
            const double cell = glass ? 9.872 : 6.756;
            // l is the size in silence and m the least size when latched, both in points; dividing
            // by th turns them into factors that the lines below multiply back. Without glass or
            // latch, a th of 30 at level 1 gives l 20.1 and o 0.67, hence 45.6 by 38.1.
            double l = 2 * std::hypot(cell, cell) + 1;
            double m = 6.2 * (glass ? 6.6 : 4.6);
            if (th >= 1) {
                l /= th;
                if (input.latched)
                    m /= th;
            }
            const double o = input.latched ? std::max({l, m, 0.5}) : std::max(l, 0.5);
            // Needs th as it was before the next line changes it; in the other order the width
            // would be scaled twice.
            tw = th * (o + 0.85 * e);
            th = th * (o + 0.6 * e);
        }
    }
    if (!input.presented) {
        // A leaving pill overrides the sizes above: at scale 1 it is at most 26 points high, and
        // as wide as high or in the tavrin's 40 to 42 proportion.
        th = std::min(th, 26 * scale());
        tw = tavrin() ? th * 40 / 42 : th;
    }
    // A pill that is just appearing starts at its target instead of growing from an old size.
    if (frozenAt || (input.presented && springs.appear.value < 0.02)) {
        springs.width.snap(tw);
        springs.height.snap(th);
    }
    const double k = sizeStiffness(t);
    const double c = sizeDamping(t);
    // After a snap these steps move nothing, but they record t, which snap does not, so the next
    // frame measures its gap from here.
    springs.width.step(tw, k, c, t);
    springs.height.step(th, k, c, t);
    return {springs.width.value, springs.height.value};
}

double PillMetrics::stepAppear(PillSprings& springs, double t) const {
    const double target = input.presented ? 1 : 0;
    if (frozenAt) {
        springs.appear.snap(target);
        springs.appear.last = t;
        return target;
    }
    return springs.appear.step(target, input.presented ? 230 : 300, input.presented ? 24 : 32, t);
}

double PillMetrics::morphProgress(double t) const {
    const auto start = presentation.morphStart();
    // No morph counts as a finished one. Otherwise the clamp gives 0 until the start, which
    // phaseChanged sets 0.18 s ahead: a start of 10.18 lasting 0.6 s is at 0.5 when t is 10.48.
    if (!start)
        return 1;
    // A face that is not slotted beside words fills the pill, and then takes the longer morph too.
    const bool faceFills = contains(look.effects, PillEffect::face) && slottedEffects().empty();
    const double duration = ringless() || faceFills ? 0.9 : 0.6;
    return std::clamp((t - *start) / duration, 0.0, 1.0);
}

double PillMetrics::stepFaceLevel(PillSprings& springs, double t) const {
    double target = 0;
    if (presentation.shown() == Phase::unlocked)
        target = 0.6;
    else if (presentation.shown() == Phase::listening)
        target = unit(input.level);
    // Critical damping for 55 is about 14.8, so 15 lets the face follow the level without
    // overshooting.
    return springs.faceLevel.step(target, 55, 15, t);
}

MarshmallowFlavor PillMetrics::flavor() const {
    if (!tavrin())
        return MarshmallowFlavor::classic;
    return look.flatSolid().value_or(look.flavor());
}

bool PillMetrics::flat() const {
    return tavrin() && look.flatSolid();
}

bool PillMetrics::cooked() const {
    return tavrin() && look.cooked();
}

bool PillMetrics::darkInk() const {
    return flavor() != MarshmallowFlavor::classic && look.material() != PillFinish::glass &&
           look.color != PillColor::galaxy;
}

QColor PillMetrics::inkColor() const {
    return MarshmallowFlavors::ink(flavor());
}

std::optional<MarshmallowGeometry> PillMetrics::tavrinRest() const {
    if (!tavrin())
        return std::nullopt;
    // The same 40 by 42 as targetSize at level 0. The orb is sized and placed by this resting
    // shape, so it does not jump with the voice.
    return MarshmallowGeometry{40 * scale(), 42 * scale()};
}

double PillMetrics::orbSize() const {
    const double s = scale();
    // At scale 1 this is 31.92 - 3 = 28.92, under the cap of 32.
    if (const auto rest = tavrinRest())
        return std::min(std::max(0.76 * rest->height, 1.0) - 3 * s, 32 * s);
    return (compact() ? 26 : 30) * s;
}

PillEffects PillMetrics::slottedEffects() const {
    PillEffects slotted;
    if (!textMode())
        return slotted;
    for (auto effect : {PillEffect::face, PillEffect::pixels, PillEffect::equalizer})
        if (contains(look.effects, effect))
            slotted.insert(effect);
    return slotted;
}

std::optional<double> PillMetrics::faceBend(double w, double h) const {
    if (tavrin())
        return w / 2;
    if (look.faceShape == FaceShape::circle)
        return std::min(w, h) / 2;
    return std::nullopt;
}

PillOutline PillMetrics::outline(CornerStyle style) const {
    return {tavrin(), style, 0};
}

QPointF PillMetrics::orbOffset(double) const {
    if (const auto rest = tavrinRest()) {
        const double h = rest->height;
        // At scale 1 this is 10.08 + 14.36 - 21, so the orb sits 3.44 points below the centre.
        return {0, 0.24 * h + 0.45 * std::max(0.76 * h, 1.0) - 0.5 * h};
    }
    // Puts the orb's left edge 7 points, times the scale, inside the content: with content 140
    // wide and an orb of 30 the offset is -48, so the orb begins at -63 and the content at -70.
    if (textMode())
        return {7 * scale() - contentSize.width() / 2 + orbSize() / 2, 0};
    return {0, 0};
}

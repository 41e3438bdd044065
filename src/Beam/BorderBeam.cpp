/*
 * Keeps the options and fade of one beam and picks the renderer that draws it. setActive records a
 * fade and schedules its end; the draw calls read that fade, build a fresh renderer config from
 * the current options and the shared document, and hand both to a short-lived layers object. The
 * state sits behind a shared pointer, so copies of a beam share it and the scheduled end can tell
 * whether it still exists. A beam that is active from the start stays at level 0 until appear
 * begins its fade.
 */
#include "Beam/BorderBeam.h"

#include "Orb/OrbEngine.h"
#include "Runtime/Scheduler.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

// Only `mounted` is set here; the fade stays hidden, so nothing becomes visible before appear
// runs.
BorderBeam::BorderBeam(BorderBeamOptions options)
    : state(std::make_shared<State>(State{std::move(options)})) {
    state->mounted = state->options.active;
}

// The old flag must be read before the options are replaced, and the new options must be in place
// before setActive, whose scheduled end calls their callbacks.
void BorderBeam::update(BorderBeamOptions options) {
    const bool was = state->options.active;
    state->options = std::move(options);
    if (state->options.active != was)
        setActive(state->options.active);
}

// Calling this again on an active beam starts another fade from the level reached, and onActivate
// runs again when it ends.
void BorderBeam::appear() {
    if (state->options.active)
        setActive(true);
}

void BorderBeam::setActive(bool on) {
    // Without a document the fade takes 0 seconds and jumps to its target.
    const auto spec = BeamSpec::shared();
    const double seconds =
        spec ? (on ? spec->defaults.fadeInSeconds : spec->defaults.fadeOutSeconds) : 0;
    const double now = OrbClock::sinceOrigin();
    // Read before the fade is replaced, so a reversal does not jump: switching off at level 0.6
    // fades from 0.6 to 0.
    const double level = state->fade.opacity(now);
    const std::uint64_t generation = ++state->generation;
    // A fade-in mounts at once, but a fade-out stays mounted until its end, or its layers would
    // vanish before fading.
    if (on)
        state->mounted = true;
    state->fade = {level, on ? 1.0 : 0.0, now, seconds};
    // A weak pointer, so a pending end does not keep a destroyed beam's state alive.
    std::weak_ptr<State> weak = state;
    Runtime::scheduler().after(seconds, [weak, generation, on] {
        const auto current = weak.lock();
        // A later fade has taken over: its own end decides.
        if (!current || current->generation != generation)
            return;
        if (on && current->fade.target == 1) {
            if (current->options.onActivate)
                current->options.onActivate();
        } else if (!on && current->fade.target == 0) {
            // Cleared before the callback, so onDeactivate already finds the beam unmounted.
            current->mounted = false;
            if (current->options.onDeactivate)
                current->options.onDeactivate();
        }
    });
}

QString BorderBeam::resolvedTheme() const {
    switch (state->options.theme) {
    case BeamTheme::dark:
        return QStringLiteral("dark");
    case BeamTheme::light:
        return QStringLiteral("light");
    case BeamTheme::automatic:
        break;
    }
    // Lightness runs from 0 to 255, so the lower half counts as dark, as does having no
    // application object.
    const bool dark =
        !qGuiApp || QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The caller's value wins when finite and above 0, then the document's; with neither, the fault is
// reported and the config is not built.
std::optional<double> BorderBeam::duration(double fallback) const {
    const auto usable = [](double seconds) {
        return std::isfinite(seconds) && seconds > 0;
    };
    const std::optional<double>& own = state->options.duration;
    if (own && usable(*own))
        return *own;
    if (usable(fallback))
        return fallback;
    BeamSpec::reportFault(QStringLiteral("no beam without a duration above 0"));
    return std::nullopt;
}

bool BorderBeam::staticColors() const {
    return state->options.colorVariant == BeamColorVariant::mono || state->options.staticColors;
}

// Written so that NaN falls to 0 as well: 1.5 gives 1, and -1 gives 0.
double BorderBeam::strength() const {
    const double s = state->options.strength;
    return s > 0 ? std::min(s, 1.0) : 0;
}

std::optional<RotateBeamConfig> BorderBeam::rotateConfig() const {
    const auto spec = BeamSpec::shared();
    if (!spec)
        return std::nullopt;
    const auto seconds = duration(spec->defaults.duration.rotate);
    if (!seconds)
        return std::nullopt;
    const auto& o = state->options;
    return RotateBeamConfig{
        o.size,       o.colorVariant, resolvedTheme(), staticColors(), *seconds, o.borderRadius,
        o.brightness, o.saturation,   o.hueRange,      strength(),     spec};
}

std::optional<LineBeamConfig> BorderBeam::lineConfig() const {
    const auto spec = BeamSpec::shared();
    if (!spec)
        return std::nullopt;
    const auto seconds = duration(spec->defaults.duration.line);
    if (!seconds)
        return std::nullopt;
    const auto& o = state->options;
    // The document caps the hue range for this beam alone; the rotating beam takes it as given.
    return LineBeamConfig{o.colorVariant, resolvedTheme(),
                          staticColors(), *seconds,
                          o.borderRadius, o.brightness,
                          o.saturation,   std::min(spec->defaults.lineHueRangeCap, o.hueRange),
                          strength(),     spec};
}

std::optional<PulseBeamConfig> BorderBeam::pulseConfig() const {
    const auto spec = BeamSpec::shared();
    if (!spec)
        return std::nullopt;
    const auto seconds = duration(spec->defaults.duration.pulse);
    if (!seconds)
        return std::nullopt;
    const auto& o = state->options;
    // Linux offers no reduce-motion setting to follow.
    return PulseBeamConfig{o.size,     o.colorVariant, resolvedTheme(), staticColors(),
                           *seconds,   o.borderRadius, o.brightness,    o.saturation,
                           strength(), false,          o.tuning,        spec};
}

void BorderBeam::drawBehind(QPainter& painter, const QRectF& element,
                            std::optional<double> frozenTime) const {
    if (!state->mounted || state->options.size != BeamSize::pulseOutside)
        return;
    if (const auto config = pulseConfig())
        PulseBeamLayers(*config, state->fade, PulseBeamPart::glow)
            .draw(painter, element, frozenTime);
}

void BorderBeam::drawOver(QPainter& painter, const QRectF& element,
                          std::optional<double> frozenTime) const {
    if (!state->mounted)
        return;
    switch (state->options.size) {
    case BeamSize::sm:
    case BeamSize::md:
        if (const auto config = rotateConfig())
            RotateBeamLayers(*config, state->fade).draw(painter, element, frozenTime);
        return;
    case BeamSize::line:
        if (const auto config = lineConfig())
            LineBeamLayers(*config, state->fade).draw(painter, element, frozenTime);
        return;
    case BeamSize::pulseOutside:
    case BeamSize::pulseInner:
        // The outside pulse is split over two calls: its glow belongs to drawBehind, so only the
        // stroke is drawn here. The inner pulse has no part behind the element.
        if (const auto config = pulseConfig())
            PulseBeamLayers(*config, state->fade,
                            state->options.size == BeamSize::pulseOutside ? PulseBeamPart::stroke
                                                                          : PulseBeamPart::all)
                .draw(painter, element, frozenTime);
        return;
    }
}

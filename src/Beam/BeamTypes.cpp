/*
 * Turns the beam's options into their document keys and back, and works out how far a fade has
 * come at a given moment. Parsing keeps no table of its own: it runs the listed cases through
 * rawValue and compares, so the two directions agree, but a case left out of its array cannot be
 * parsed.
 */
#include "Beam/BeamTypes.h"

#include "Beam/BeamAnimation.h"

#include <algorithm>
#include <cmath>

namespace {

// The match is exact: "auto" gives automatic, while "Auto" or an empty text gives none.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N>& cases, QStringView raw) {
    for (const Enum value : cases)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

} // namespace

QString rawValue(BeamSize size) {
    switch (size) {
    case BeamSize::sm:
        return QStringLiteral("sm");
    case BeamSize::md:
        return QStringLiteral("md");
    case BeamSize::line:
        return QStringLiteral("line");
    case BeamSize::pulseOutside:
        return QStringLiteral("pulse-outside");
    case BeamSize::pulseInner:
        return QStringLiteral("pulse-inner");
    }
    return {};
}

QString rawValue(BeamTheme theme) {
    switch (theme) {
    case BeamTheme::dark:
        return QStringLiteral("dark");
    case BeamTheme::light:
        return QStringLiteral("light");
    case BeamTheme::automatic:
        return QStringLiteral("auto");
    }
    return {};
}

QString rawValue(BeamColorVariant variant) {
    switch (variant) {
    case BeamColorVariant::colorful:
        return QStringLiteral("colorful");
    case BeamColorVariant::mono:
        return QStringLiteral("mono");
    case BeamColorVariant::ocean:
        return QStringLiteral("ocean");
    case BeamColorVariant::sunset:
        return QStringLiteral("sunset");
    }
    return {};
}

std::optional<BeamSize> beamSize(QStringView raw) {
    return fromRaw(allBeamSizes, raw);
}

std::optional<BeamTheme> beamTheme(QStringView raw) {
    return fromRaw(allBeamThemes, raw);
}

std::optional<BeamColorVariant> beamColorVariant(QStringView raw) {
    return fromRaw(allBeamColorVariants, raw);
}

// The distant past: about the year 1, in seconds before 2001.
const BeamFade BeamFade::hidden{0, 0, -63113904000.0, 0};

// A duration of 0, below 0 or NaN jumps straight to the target.
double BeamFade::opacity(double now) const {
    if (!(duration > 0))
        return target;
    double p = (now - start) / duration;
    // std::clamp lets NaN through, so it is caught first. A clock before `start` counts as p = 0
    // and one past the end as p = 1.
    p = std::isnan(p) ? 0 : std::clamp(p, 0.0, 1.0);
    return from + (target - from) * BeamAnimation::cssEase(p);
}

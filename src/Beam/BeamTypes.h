#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The beam's options whose raw values are also the keys of the beam document's tables.

enum class BeamSize { sm, md, line, pulseOutside, pulseInner };
enum class BeamTheme { dark, light, automatic };
enum class BeamColorVariant { colorful, mono, ocean, sunset };

inline constexpr std::array allBeamSizes{BeamSize::sm, BeamSize::md, BeamSize::line,
                                         BeamSize::pulseOutside, BeamSize::pulseInner};
inline constexpr std::array allBeamThemes{BeamTheme::dark, BeamTheme::light, BeamTheme::automatic};
inline constexpr std::array allBeamColorVariants{BeamColorVariant::colorful, BeamColorVariant::mono,
                                                 BeamColorVariant::ocean, BeamColorVariant::sunset};

QString rawValue(BeamSize size);
QString rawValue(BeamTheme theme);
QString rawValue(BeamColorVariant variant);
// The case whose raw value is exactly `raw`.
std::optional<BeamSize> beamSize(QStringView raw);
std::optional<BeamTheme> beamTheme(QStringView raw);
std::optional<BeamColorVariant> beamColorVariant(QStringView raw);

inline bool isPulse(BeamSize size) {
    return size == BeamSize::pulseOutside || size == BeamSize::pulseInner;
}

// One fade of a beam: from `from` at `start` (seconds since 2001) to `target` over `duration`
// seconds, eased.
struct BeamFade {
    double from = 0;
    double target = 0;
    double start = 0;
    double duration = 0;

    // The fade of a beam never shown: 0 at every moment.
    static const BeamFade hidden;

    double opacity(double now) const;
    bool operator==(const BeamFade&) const = default;
};

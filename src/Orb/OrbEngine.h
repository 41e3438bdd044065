#pragma once

#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

// The thinking animation's pure computing engine: for a state, a size and a time, the dots (and
// for the web pattern the lines) to draw, already projected to 2-D. It draws nothing itself.

enum class OrbState { connecting, listening, working, composing, breathing };

inline constexpr std::array<OrbState, 5> allOrbStates{OrbState::connecting, OrbState::listening,
                                                      OrbState::working, OrbState::composing,
                                                      OrbState::breathing};

QString orbStateRaw(OrbState state);
std::optional<OrbState> orbStateFromRaw(const QString& raw);

struct OrbPreset {
    // Animation-time units per second of wall time.
    double speed = 1;
    std::map<QString, double> opts;

    // The option `name`, or `fallback` when the preset does not set it.
    double opt(const QString& name, double fallback) const;

    // The tuning of `state` for an orb of side `size` points: the small table below 40 points.
    static OrbPreset resolve(OrbState state, double size);
};

struct OrbDot {
    double x = 0;
    double y = 0;
    double z = 0;
    double r = 0;
    double white = 0;
    double a = 0;

    bool operator==(const OrbDot&) const = default;
};

struct OrbLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double white = 0;
    double a = 0;
    double w = 0;

    bool operator==(const OrbLine&) const = default;
};

struct OrbFrame {
    std::vector<OrbDot> dots;
    std::vector<OrbLine> lines;
};

// `size` is the side of the square the orb is drawn in; `t` is animation time already
// multiplied by the preset's speed. The generators read only the preset's options.
namespace OrbEngine {

OrbFrame web(double size, double t, const OrbPreset& preset);
std::vector<OrbDot> wave(double size, double t, const OrbPreset& preset, double energy);
std::vector<OrbDot> orbits(double size, double t, const OrbPreset& preset);
std::vector<OrbDot> ribbon(double size, double t, const OrbPreset& preset);

double vnoise(double x, double y);
// Drops nearly invisible dots, raises radii to `rMin` and sorts far to near (stable on ties).
std::vector<OrbDot> finalize(const std::vector<OrbDot>& dots, double rMin);

} // namespace OrbEngine

// The shared animation clock of every pill and orb frame.
namespace OrbClock {

// Seconds from the origin (2001-01-01 00:00:00 UTC) to the scheduler's wall date.
double sinceOrigin();
// Slow-motion factor of the demonstration modes; 1 otherwise. Set only at start-up.
double timeScale();
void setTimeScale(double scale);
// (now - origin) x timeScale.
double animationTime();

} // namespace OrbClock

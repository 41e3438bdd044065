#pragma once

#include "Orb/OrbEngine.h"

#include <QImage>
#include <QString>
#include <optional>

class QPainter;

// The thinking-dots animation on its own: grey dots (and the web's lines) on a transparent
// square, drawn from the engine's output unchanged.
class OrbView {
public:
    OrbView(OrbState state, double size, double energy = 0, bool paused = false,
            std::optional<OrbPreset> preset = std::nullopt);

    // The colour scheme: dark turns near dots light.
    void setDark(bool on) { dark = on; }
    void setReduceMotion(bool on) { reduceMotion = on; }
    void setPaused(bool on) { paused = on; }

    OrbPreset presetInForce() const;
    QString accessibilityLabel() const;

    // The animation time of the frame shown at pill-clock time `clock`: a paused view keeps the
    // last frame it showed; with reduce motion every frame is the pose at 0.6.
    double frameTime(double clock);
    // Draws the frame at animation time `t` into the square (0, 0, size).
    void draw(QPainter& painter, double t) const;
    // The frame at pill-clock time `clock` on a transparent image of `ratio` pixels per point.
    QImage render(double ratio, double clock);

private:
    OrbState state;
    double size;
    double energy;
    bool paused;
    std::optional<OrbPreset> preset;
    bool dark = true;
    bool reduceMotion = false;
    std::optional<double> shown;
};

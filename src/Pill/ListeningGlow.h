#pragma once

#include "Model/PillStyle.h"
#include "Pill/MarshmallowBody.h"

#include <QSizeF>

class BorderBeam;
struct BorderBeamOptions;
class QPainter;

// A soft coloured light lining the inside of the pill's outline: a blurred gradient band and a
// thin gradient rim line whose width and brightness follow the level, turning once every 16
// seconds. On the rainbow colour a pulsing border beam on a quarter of the pill clock takes the
// rim line's place. It keeps no state of its own; the beam is the caller's.
struct ListeningGlow {
    double level = 0;
    PillColor color = PillColor::glass;
    double t = 0;
    PillOutline outline;

    // 0...1; NaN reads as 0.
    double clampedLevel() const;
    // Where the colours start, in degrees: one turn every 16 s of the clock.
    double turnDegrees() const;
    double bandWidth(double height) const;

    // The beam replaces the rim line: rainbow, beams available, and not the marshmallow outline.
    bool usesBeam() const;
    // The beam's options for a glow `height` points high.
    BorderBeamOptions beamOptions(double height) const;

    // The band and the rim line, clipped to the outline, in the canvas (0, 0, size).
    void draw(QPainter& painter, QSizeF size) const;
    // The same, with `beam` (given this glow's options) in place of the rim line when usesBeam().
    void draw(QPainter& painter, QSizeF size, BorderBeam& beam) const;
    // The band alone, clipped to the outline, for a drawing that replaces the rim line.
    void drawBand(QPainter& painter, QSizeF size) const;

private:
    void draw(QPainter& painter, QSizeF size, bool rim) const;
    // The same for the plain capsule, in closed form.
    void drawCapsule(QPainter& painter, QSizeF size, bool rim) const;
};

#pragma once

#include "Pill/PillStyle.h"
#include "Pill/Tavrin.h"

#include <QSizeF>

class QPainter;

// A soft coloured light lining the inside of the pill's outline: a blurred gradient band and a
// thin gradient rim line whose width and brightness follow the level, turning once every 16
// seconds. It keeps no state.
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

    // The band and the rim line, clipped to the outline, in the canvas (0, 0, size).
    void draw(QPainter& painter, QSizeF size) const;
    // The band alone, clipped to the outline, for a drawing that replaces the rim line.
    void drawBand(QPainter& painter, QSizeF size) const;

private:
    void draw(QPainter& painter, QSizeF size, bool rim) const;
};

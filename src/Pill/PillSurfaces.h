#pragma once

#include "Model/PillStyle.h"
#include "Pill/MarshmallowBody.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

class QPainter;

// Each surface draws into the canvas (0, 0, size) of the painter's coordinates, in points, as a
// pure function of its fields.

// The fill of the pill body under the solid and marshmallow finishes.
struct PillMaterial {
    PillColor skin = PillColor::off;
    double t = 0;
    // Radius of the dark, starless area the galaxy keeps round the thinking dots; 0 for none.
    double quietCenter = 0;
    // That area's offset from the centre.
    QPointF center;
    PillOutline outline;
    // Blur of the body mask's edge; 0 gives a sharp edge and a hairline border.
    double soften = 0;
    MarshmallowFlavor flavor = MarshmallowFlavor::classic;
    bool cooked = false;
    bool flat = false;

    void draw(QPainter& painter, QSizeF size) const;
};

struct GalaxyStar {
    double x = 0;
    double y = 0;
    double r = 0;
    double phase = 0;
    double rate = 0;

    bool operator==(const GalaxyStar&) const = default;
};

// The animated star field of the galaxy colour, a 280 x 64 point design centred in the canvas.
struct GalaxySurface {
    double t = 0;
    double quiet = 0;
    QPointF center;
    // Brighter nebulae and three times as many, brighter stars.
    bool dense = false;

    // The same 110 stars for every galaxy, built once.
    static const std::vector<GalaxyStar>& stars();
    void draw(QPainter& painter, QSizeF size) const;
};

// Small four-pointed stars flying off the body's edge when a milestone is celebrated, drawn in
// a canvas larger than the body and centred on it.
struct SparkleBurst {
    QSizeF size;
    std::vector<RGB> stops;
    double age = 0;

    static constexpr int particles = 28;
    // A particle's place on the body's edge and its own age, or none while it is not drawn.
    struct Particle {
        QPointF centre;
        double arm = 0;
        double opacity = 0;
        RGB color;
    };
    std::optional<Particle> particle(int index, QSizeF canvas) const;
    void draw(QPainter& painter, QSizeF canvas) const;
};

// The light along the inside of the glass outline that follows the microphone level.
struct GlassVoiceLight {
    double level = 0;
    PillOutline outline;

    // `foreground` stands for the primary foreground style of the pill's text.
    void draw(QPainter& painter, QSizeF size, const QColor& foreground = Qt::white) const;
};

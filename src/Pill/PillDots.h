#pragma once

#include "Model/PillStyle.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillDrawing.h"

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

class QPainter;

// The thinking dots inside the pill: the engine's dots placed in the pill's body, coloured for
// its look, and how they arrive while the pill turns from the listening shape into the thinking
// shape.
namespace PillDots {

// The cubic ease in and out, clamped: 0 at or below 0, 1 at or above 1.
double ease(double x);

// The share of its offset from the box centre at which a blooming dot stands at arrival
// progress `p`, for a dot whose place lies `rho` (0 at the centre, 1 at the rim) out: dots
// further out start later, and every dot grows from 0.15 of its offset to its place.
double bloomScale(double p, double rho);

// The opacity factor of the web's lines at arrival progress `p`: under the bloom they wait
// until three quarters of the arrival, otherwise they fade in with p squared.
double lineFactor(double p, bool bloomIntro);

// How far from the body's centre, along `angle`, a dot flying in starts: on the capsule of
// half-length `halfLength` and radius `radius` round the centre.
double rimDistance(double angle, double halfLength, double radius);

struct Style {
    // Colours the dots while they arrive from the rim, sampled by angle.
    std::vector<RGB> rim;
    // Colourful dots, sampled by angle; none for plain grey dots.
    std::optional<std::vector<RGB>> dots;
    // The inner effects' pieces the dots gather from while they arrive.
    std::optional<std::vector<PillPart>> parts;
    // One colour for every dot and line, on light bodies.
    std::optional<RGB> ink;
    // A soft disc behind every dot and a wider stroke behind every line.
    std::optional<RGB> halo;
    // Arrive by growing out of the box's centre instead of flying in from the rim.
    bool bloom = false;
};

// What one frame draws, in canvas points, in drawing order.
struct Stroke {
    QPointF from;
    QPointF to;
    RGB color;
    double opacity = 0;
    double width = 0;
};
struct Disc {
    QPointF centre;
    double radius = 0;
    RGB color;
    double opacity = 0;
};
struct Frame {
    std::vector<Stroke> lines;
    std::vector<Disc> discs;
};

struct Placement {
    OrbState orb = OrbState::connecting;
    OrbPreset preset;
    double orbSize = 26;
    // The body's size, which is the canvas.
    QSizeF pill;
    // The dots' box centre from the body's centre.
    QPointF orbOffset;
    // Arrival progress: 1 or more means arrived.
    double p = 1;
    // Seconds of the pill clock.
    double t = 0;
};

Frame frame(const Placement& place, const Style& style, bool dark);
void draw(QPainter& painter, const Placement& place, const Style& style, bool dark);

} // namespace PillDots

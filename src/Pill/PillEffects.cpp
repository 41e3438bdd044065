/*
 * Paints the pill's effects and works out the geometry and colours behind them. The draw method
 * runs the chosen effects in a fixed order, later ones over earlier ones; most painting helpers
 * take their shapes from the layer's static functions and add only brushes and pens. The parts
 * function turns one effect into dots measured from the centre, using the same grid, bar layout
 * and palette angles, so they line up with what was painted. The comet alone depends on earlier
 * calls: its position builds up in static members that all layers share.
 */
#include "Pill/PillEffects.h"

#include "Pill/PillFaces.h"
#include "Pill/PillRgba.h"
#include "Ui/OffscreenLayer.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

double unit(double level) {
    return level > 0 ? std::min(level, 1.0) : 0; // NaN reads as 0
}

// Turns the palette through 360 degrees in 16 seconds, so t = 4 gives 90. A negative clock gives a
// negative turn.
double drift(double t) {
    return 360 * fracKeepingSign(t / 16);
}

// The cells' geometry for the finish: pitch, side and corner radius.
struct Grid {
    // Stays declared before `n`, whose initialiser reads it.
    double pitch;
    double side;
    double corner;
    int n;

    // The side is 0.84 of the pitch when glassy and 0.72 otherwise; the rest is the gap between
    // cells. Indices run from -n to n, enough to cover half the longer side: a plain grid 100 wide
    // has 50 / 4.6, rounded up to 11.
    Grid(QSizeF size, bool glassy)
        : pitch(glassy ? 6.6 : 4.6), side(glassy ? 5.544 : 3.312),
          corner(glassy ? 1.21968 : 0.26496),
          n(int(std::ceil(std::max(size.width(), size.height()) / 2 / pitch))) {}

    double clearance(double dx, double dy, QSizeF size) const {
        // Half a point is added round the cell, so a cell that just touches the edge is left out.
        return PillEffectsLayer::cellClearance(dx, dy, side / 2 + 0.5, size.width(), size.height());
    }
};

// Gives a repeatable value from 0 to 0.9999 in steps of 0.0001.
double unitHash(std::uint64_t h) {
    std::uint64_t x = h * 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    return double(x % 10000) / 10000;
}

// Every cell breathes with its own period between 1.5 s and 4 s and its own phase.
double twinkle(int i, int j, double t) {
    // The hash depends on the cell's indices alone, so a cell keeps its period and phase from
    // frame to frame. The two different factors keep cell (1, 2) from sharing a rhythm with (2,
    // 1).
    std::uint64_t h = (std::uint64_t(std::int64_t(i) + 50) * 73856093ULL) ^
                      (std::uint64_t(std::int64_t(j) + 50) * 19349663ULL);
    h ^= h >> 33;
    const double r1 = unitHash(h ^ 83492791ULL);
    const double r2 = unitHash(h ^ 166985582ULL);
    // Swings between 0.45 and 1, so twinkling alone never puts a cell out.
    return 0.45 + 0.55 * (0.5 + 0.5 * std::sin(2 * pi * r2 + 2 * pi * t / (1.5 + 2.5 * r1)));
}

struct Equalizer {
    double pad;
    double step;
    int count;

    // For 200 by 40 the pad is 16 and the span 168, which gives 26 bars with a step of about 6.46.
    // There are at least five bars, and a zero height takes five without dividing by it.
    explicit Equalizer(QSizeF size) {
        const double w = size.width(), h = size.height();
        pad = std::min(0.18 * w, 0.4 * h);
        const double span = w - 2 * pad;
        count = std::max(5, h > 0 ? int(span / (0.16 * h)) : 5);
        step = span / count;
    }
    // A bell over the bars, highest in the middle. Measuring at bar centres keeps the sine above
    // 0, as the fractional power needs.
    double base(int i) const { return std::pow(std::sin(pi * (i + 0.5) / count), 1.4); }
};

void drawCells(QPainter& p, const PillEffectsLayer& layer, QSizeF size) {
    const Grid grid(size, layer.glassy);
    const double c = grid.side;
    using Style = PillEffectsLayer::PixelStyle;
    p.setPen(Qt::NoPen);
    for (const auto& cell :
         PillEffectsLayer::pixelCells(size, layer.skin, layer.t, layer.latched, layer.glassy)) {
        const double a = cell.alpha;
        const QRectF main(cell.centre.x() - c / 2, cell.centre.y() - c / 2, c, c);
        const QRectF bar(main.x() + 0.18 * c, main.y() + 0.14 * c, c / 2, 0.18 * c);
        // This and `outline` change the same painter, so each sets both pen and brush instead of
        // relying on what the other left.
        const auto fill = [&](const QRectF& r, double radius, const QColor& colour) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRoundedRect(r, radius, radius);
        };
        const auto outline = [&](double opacity) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(rgba({1, 1, 1}, opacity), 0.5));
            p.drawRoundedRect(main, grid.corner, grid.corner);
        };
        switch (layer.pixelStyle) {
        case Style::lit:
            if (layer.glassy) {
                fill(main, grid.corner, rgba(cell.color, 0.62 * a));
                fill(bar, 0.09 * c, rgba({1, 1, 1}, 0.5 * a));
                outline(0.4 * a);
            } else {
                // The plain finish paints square cells with its side written out as numbers; they
                // must change together with the side in Grid.
                p.fillRect(QRectF(cell.centre.x() - 1.656, cell.centre.y() - 1.656, 3.312, 3.312),
                           rgba(cell.color, 0.95 * a));
            }
            break;
        case Style::mask:
            fill(main, grid.corner, rgba({1, 1, 1}, a));
            break;
        case Style::edges:
            if (layer.glassy) {
                fill(bar, 0.09 * c, rgba({1, 1, 1}, 0.45 * a));
                outline(0.45 * a);
            } else {
                outline(0.22 * a);
            }
            break;
        }
    }
    if (layer.latched && layer.pixelStyle != Style::mask) {
        // The stop mark in the cleared middle.
        const double side = 2.72 * grid.pitch;
        const double r = 0.25 * grid.pitch;
        p.setPen(Qt::NoPen);
        p.setBrush(rgba({1, 1, 1}, 0.95));
        p.drawRoundedRect(
            QRectF(size.width() / 2 - side / 2, size.height() / 2 - side / 2, side, side), r, r);
    }
}

// The ellipse gets a layer of its own so that the blur touches nothing already painted. Its colour
// moves through the palette by advancing the angle 0.4 radians a second, with no extra turn.
void drawCore(QPainter& p, const PillEffectsLayer& layer, QSizeF size) {
    const auto core = PillEffectsLayer::core(size, layer.level);
    const RGB c = PillPalette::sample(PillPalette::stops(layer.skin), layer.t * 0.4, 0);
    // So wide a blur loses nothing at one pixel per point.
    OffscreenLayer glow(QRectF(QPointF(0, 0), size), 1);
    glow.paint([&](QPainter& l) {
        l.setPen(Qt::NoPen);
        l.setBrush(rgba(c, core.opacity));
        l.drawEllipse(QPointF(size.width() / 2, size.height() / 2), core.halfSize.width(),
                      core.halfSize.height());
    });
    glow.blur(0.18 * size.height());
    glow.drawInto(p);
}

void drawGradient(QPainter& p, const PillEffectsLayer& layer, QSizeF size) {
    const auto [c0, c1] = PillEffectsLayer::gradientEnds(PillPalette::stops(layer.skin));
    const double cx = size.width() / 2, cy = size.height() / 2;
    // The wash has a fixed span round the centre, whatever the size; beyond its ends the end
    // colours carry on. The gradient dots in `parts` repeat the 110 and must change with it.
    QLinearGradient wash(cx - 110, cy - 20, cx + 110, cy + 20);
    wash.setColorAt(0, rgba(c0, 1));
    wash.setColorAt(1, rgba(c1, 1));
    const QRectF rect(QPointF(0, 0), size);
    p.fillRect(rect, wash);
    // A black veil thins from 0.35 in silence to 0.05 at full level, so the wash brightens with
    // the voice.
    p.fillRect(rect, rgba({0, 0, 0}, 0.35 - 0.3 * unit(layer.level)));
}

void drawEqualizer(QPainter& p, const PillEffectsLayer& layer, QSizeF size) {
    p.setPen(Qt::NoPen);
    for (const auto& bar :
         PillEffectsLayer::equalizerBars(size, layer.skin, layer.level, layer.t)) {
        const double r = bar.rect.width() / 2;
        p.setBrush(rgba(bar.color, bar.opacity));
        p.drawRoundedRect(bar.rect, r, r);
    }
}

void drawFace(QPainter& p, const PillEffectsLayer& layer, QSizeF size) {
    const QPointF centre(size.width() / 2, size.height() / 2);
    PillFaces::Face face;
    face.c = centre;
    face.h = size.height();
    face.v = unit(layer.level);
    face.t = layer.t;
    face.age = layer.age;
    face.celebrate = layer.celebrate;
    face.cheeks = layer.cheeks;
    face.spread = layer.faceSpread;
    face.still = layer.stillFace;
    face.bend = layer.bend;
    face.calm = layer.bend ? 0.5 : 1;
    const auto stops = PillPalette::stops(layer.skin);
    const double turn = drift(layer.t);
    // The face colour is chosen by rank: palette by angle, then the fixed ink, then nearly opaque
    // white. The layer is captured by reference, so this function must not outlive the call.
    face.ink = [&layer, stops, turn, centre](QPointF at) {
        if (layer.faceColored) {
            const double angle = std::atan2(at.y() - centre.y(), at.x() - centre.x());
            return rgba(towardWhite(PillPalette::sample(stops, angle, turn), 0.3), 1);
        }
        if (layer.ink)
            return rgba(*layer.ink, 1);
        return rgba({1, 1, 1}, 0.95);
    };
    PillFaces::drawFace(layer.face, layer.glasses, p, face);
}

void drawComet(QPainter& p, const PillEffectsLayer& layer, QSizeF size) {
    p.setPen(Qt::NoPen);
    // The head is first in the list, so the tail's dots are painted over it.
    for (const auto& dot : PillEffectsLayer::cometDots(size, layer.skin, layer.level, layer.t)) {
        QRadialGradient light(dot.centre, dot.radius);
        light.setColorAt(0, rgba(dot.color, dot.opacity));
        light.setColorAt(1, rgba(dot.color, 0));
        p.setBrush(light);
        p.drawEllipse(dot.centre, dot.radius, dot.radius);
    }
}

QPointF onCircle(QPointF centre, double r, double a) {
    return {centre.x() + r * std::cos(a), centre.y() + r * std::sin(a)};
}

} // namespace

// The clock at the previous cometDots call, empty before the first. Being static, it is shared by
// every layer, so layers on different clocks would disturb each other.
std::optional<double> PillEffectsLayer::cometLast;
// Rounds of the rim gained from the voice on top of the steady speed.
double PillEffectsLayer::cometExtra = 0;

// Keeps the sign of its input: 1.25 gives 0.25 and -0.25 stays -0.25, so callers that need a share
// from 0 to 1 must shift first.
double fracKeepingSign(double x) {
    return std::fmod(x, 1.0);
}

RGB towardWhite(const RGB& c, double m) {
    return {c.r + (1 - c.r) * m, c.g + (1 - c.g) * m, c.b + (1 - c.b) * m};
}

// Takes the least distance from the square's four corners to the outline of a capsule, positive
// inside. The capsule is convex, so a positive result means the whole square fits. For 100 by 40,
// a square at (30, 0) with half side 2 has its worst corner at (32, 2): 20 - hypot(2, 2), about
// 17.17.
double PillEffectsLayer::cellClearance(double dx, double dy, double halfSide, double width,
                                       double height) {
    const double radius = height / 2;
    const double reach = std::max(0.0, (width - height) / 2);
    double smallest = INFINITY;
    for (const double sy : {-1.0, 1.0})
        for (const double sx : {-1.0, 1.0}) {
            const double x = dx + sx * halfSide;
            const double y = dy + sy * halfSide;
            smallest =
                std::min(smallest, radius - std::hypot(std::max(std::abs(x) - reach, 0.0), y));
        }
    return smallest;
}

// Walks clockwise on screen from the left end of the top edge: top, right cap, bottom, left cap.
// For 100 by 40 without inset the way round is about 245.7, so p = 0.1 lies 24.57 along the top,
// at x = 44.57. The inset shrinks the caps but not the straight edges, and must stay below half
// the height because the caps divide by r.
QPointF PillEffectsLayer::rimPoint(double p, QSizeF size, double inset) {
    const double w = size.width(), h = size.height();
    const double r = h / 2 - inset;
    const double s = std::max(0.0, w - h);
    double d = p * (2 * pi * r + 2 * s);
    if (d < s)
        return {w / 2 - s / 2 + d, h / 2 - r};
    d -= s;
    if (d < pi * r)
        return onCircle({w / 2 + s / 2, h / 2}, r, d / r - pi / 2);
    d -= pi * r;
    if (d < s)
        return {w / 2 + s / 2 - d, h / 2 + r};
    d -= s;
    // The last stretch has no test, so p = 1 and any rounding excess end here, back at the start.
    return onCircle({w / 2 - s / 2, h / 2}, r, d / r + pi / 2);
}

std::vector<PillEffectsLayer::Cell>
PillEffectsLayer::pixelCells(QSizeF size, PillColor skin, double t, bool latched, bool glassy) {
    const Grid grid(size, glassy);
    const double cx = size.width() / 2, cy = size.height() / 2, pitch = grid.pitch;
    const auto stops = PillPalette::stops(skin);
    const double turn = drift(t);
    std::vector<Cell> cells;
    for (int j = -grid.n; j <= grid.n; ++j)
        for (int i = -grid.n; i <= grid.n; ++i) {
            const double dx = pitch * i, dy = pitch * j;
            const double d = grid.clearance(dx, dy, size);
            if (d <= 0)
                continue;
            // Cells fade in over 0.8 of a pitch from the edge: at pitch 4.6 a clearance of 1.84
            // gives 0.5.
            double a = std::min(d / (0.8 * pitch), 1.0);
            const double k = std::hypot(dx, dy);
            // Within 1.6 pitches lie the centre cell and its eight neighbours, as the diagonal
            // ones are 1.41 away and the next cells 2. Latching clears this block for the stop
            // mark.
            const bool inner = k < 1.6 * pitch;
            if (latched && inner)
                continue;
            // While latched, the steady cells are the sixteen round the cleared block: their
            // corners are 2.83 pitches out, and the next cells 3.
            const bool steady = latched ? k < 2.9 * pitch : inner;
            if (!steady)
                a *= twinkle(i, j, t);
            // Drops cells at the edge that are too faint to be worth painting.
            if (a <= 0.02)
                continue;
            const RGB colour = towardWhite(PillPalette::sample(stops, std::atan2(dy, dx), turn),
                                           inner ? 0.35 : 0.2);
            cells.push_back({i, j, {cx + dx, cy + dy}, a, colour});
        }
    return cells;
}

std::vector<PillEffectsLayer::Bar> PillEffectsLayer::equalizerBars(QSizeF size, PillColor skin,
                                                                   double level, double t) {
    const Equalizer eq(size);
    const double w = size.width(), h = size.height(), cx = w / 2, cy = h / 2;
    const double l = unit(level);
    const double b = std::max(0.45 * eq.step, 1.5);
    const auto stops = PillPalette::stops(skin);
    const double turn = drift(t);
    std::vector<Bar> bars;
    for (int i = 0; i < eq.count; ++i) {
        const double x = eq.pad + eq.step * (i + 0.5);
        // Bars swing at 7, 8 or 9 radians a second in turn, each with its own phase, so neighbours
        // do not move together.
        const double wobble = 0.5 + 0.5 * std::sin(1.3 * i + t * (std::fmod(i, 3.0) + 7));
        const double base = eq.base(i);
        // In silence a bar stands between 0.05 and 0.08 of the height; at full level the middle
        // ones reach up to about 0.63.
        const double g = h * (0.05 + 0.03 * base + 0.55 * l * base * (0.35 + 0.65 * wobble));
        // The angle is taken to a point one full height above the centre, so the colour slides
        // gradually along the row. Taken on the centre line, it would have just two values, left
        // and right.
        const RGB colour =
            towardWhite(PillPalette::sample(stops, std::atan2(-h, x - cx), turn), 0.25);
        bars.push_back({QRectF(x - b / 2, cy - g / 2, b, g), colour, (0.85 * base + 0.15) * 0.9});
    }
    return bars;
}

std::vector<PillEffectsLayer::CometDot> PillEffectsLayer::cometDots(QSizeF size, PillColor skin,
                                                                    double level, double t) {
    const double l = unit(level);
    // The voice's share is added up step by step, because multiplying the whole clock by the level
    // would make the comet jump whenever the level changed. A step counts for at most 0.1 seconds,
    // so a long pause adds no more than 0.12 of a round. A clock that runs back adds nothing, and
    // neither does a second call at the same time.
    if (cometLast) {
        const double dt = t - *cometLast;
        if (dt >= 0)
            cometExtra += l * std::min(dt, 0.1) * 1.2;
    }
    cometLast = t;
    const double head = fracKeepingSign(0.33 * t + cometExtra);
    const double rb = size.height() * (0.09 + 0.05 * l);
    const double cx = size.width() / 2, cy = size.height() / 2;
    const auto stops = PillPalette::stops(skin);
    const double turn = drift(t);
    std::vector<CometDot> dots;
    for (int i = 0; i < 16; ++i) {
        // Adding 1 keeps the tail from going negative as the head passes the start: with the head
        // at 0, the last dot stands at 0.82.
        const double phase = fracKeepingSign(head - 0.012 * i + 1);
        const QPointF q = rimPoint(phase, size, 1.8);
        // Shrinks and dims the tail from 1 at the head to 0.0625 at the last dot. At height 40 in
        // silence the radius falls from 4.4 to about 1.03.
        const double k = 1 - i / 16.0;
        const RGB colour =
            towardWhite(PillPalette::sample(stops, std::atan2(q.y() - cy, q.x() - cx), turn),
                        i == 0 ? 0.7 : 0.25);
        dots.push_back({q, rb * k + 0.8, colour, 0.85 * k});
    }
    return dots;
}

// Pairs the first stop with the one farthest from it in RGB; squared distances are enough to
// compare. On a tie the earlier stop wins, a single stop serves both ends, and an empty list gives
// white.
std::pair<RGB, RGB> PillEffectsLayer::gradientEnds(const std::vector<RGB>& stops) {
    if (stops.empty())
        return {{1, 1, 1}, {1, 1, 1}};
    const RGB c0 = stops.front();
    RGB c1 = c0;
    double farthest = -1;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const RGB& s = stops[i];
        const double d =
            (s.r - c0.r) * (s.r - c0.r) + (s.g - c0.g) * (s.g - c0.g) + (s.b - c0.b) * (s.b - c0.b);
        if (d > farthest) {
            farthest = d;
            c1 = s;
        }
    }
    return {c0, c1};
}

// Half sizes and opacity grow with the level: 200 by 40 goes from 56 by 12.8 at 0.22 to 84 by 20
// at 0.62.
PillEffectsLayer::Core PillEffectsLayer::core(QSizeF size, double level) {
    const double l = unit(level);
    return {{0.28 * size.width() + 0.14 * size.width() * l,
             0.32 * size.height() + 0.18 * size.height() * l},
            0.22 + 0.4 * l};
}

// Only the first match among pixels, equalizer, face and gradient gives dots; other effects alone
// give none. The clock affects just the colours here, so neither twinkle nor bar movement shows in
// the dots.
std::vector<PillPart> PillEffectsLayer::parts(const PillEffects& effects, QSizeF size,
                                              PillColor skin, double t, bool latched,
                                              bool faceColored, bool glassy, std::optional<RGB> ink,
                                              FaceStyle face, GlassesStyle glasses,
                                              double faceSpread, std::optional<double> bend) {
    const double w = size.width(), h = size.height();
    const auto stops = PillPalette::stops(skin);
    const double turn = drift(t);
    std::vector<PillPart> out;
    if (effects.contains(PillEffect::pixels)) {
        const Grid grid(size, glassy);
        const double pitch = grid.pitch;
        for (int j = -grid.n; j <= grid.n; ++j)
            for (int i = -grid.n; i <= grid.n; ++i) {
                const double dx = pitch * i, dy = pitch * j;
                if (grid.clearance(dx, dy, size) <= 0)
                    continue;
                const bool inner = std::hypot(dx, dy) < 1.6 * pitch;
                // While latched, the middle block is kept and turned white, where pixelCells
                // leaves it out.
                const RGB colour =
                    latched && inner
                        ? RGB{1, 1, 1}
                        : towardWhite(PillPalette::sample(stops, std::atan2(dy, dx), turn),
                                      inner ? 0.35 : 0.2);
                out.push_back({{dx, dy}, colour, 0.36 * pitch});
            }
        return out;
    }
    if (effects.contains(PillEffect::equalizer)) {
        const Equalizer eq(size);
        for (int i = 0; i < eq.count; ++i) {
            const double x = eq.pad - w / 2 + eq.step * (i + 0.5);
            const double base = eq.base(i);
            const RGB colour =
                towardWhite(PillPalette::sample(stops, std::atan2(-h, x), turn), 0.25);
            const double r = std::max(0.22 * eq.step, 0.9);
            // No level is passed in, so the height follows the bell alone. At height 40 a middle
            // bar is about 13.2 tall, with dots at the centre and about 5.28 above and below.
            const double g = h * (0.25 * base + 0.08);
            for (const double y : {-0.4 * g, 0.0, 0.4 * g})
                out.push_back({{x, y}, colour, r});
        }
        return out;
    }
    if (effects.contains(PillEffect::face)) {
        out = PillFaces::facePieces(face, glasses, h, faceSpread, [&](QPointF at) {
            if (faceColored)
                return towardWhite(PillPalette::sample(stops, std::atan2(at.y(), at.x()), turn),
                                   0.3);
            return ink.value_or(RGB{1, 1, 1});
        });
        // The same sine and clamp as BentContext::bendX with its axis at 0, so the dots start
        // where the bent face was drawn.
        if (bend)
            for (auto& part : out)
                part.point.setX(*bend * std::sin(std::clamp(part.point.x() / *bend, -1.4, 1.4)));
        return out;
    }
    if (effects.contains(PillEffect::gradient)) {
        const auto [c0, c1] = gradientEnds(stops);
        // Three rows of 13 dots, ending 0.35 of the height short of the left and right edges: 86
        // either side of the centre for 200 by 40.
        const double u = w / 2 - 0.35 * h;
        for (const double y : {-0.22 * h, 0.0, 0.22 * h})
            for (int k = -6; k <= 6; ++k) {
                const double x = u * k / 6.0;
                // Blends across the painted wash's width but leaves out its slight slant: x = -55
                // takes a quarter of the second colour.
                const double m = std::clamp((x + 110) / 220, 0.0, 1.0);
                out.push_back(
                    {{x, y},
                     {c0.r + (c1.r - c0.r) * m, c0.g + (c1.g - c0.g) * m, c0.b + (c1.b - c0.b) * m},
                     1.8});
            }
    }
    return out;
}

void PillEffectsLayer::draw(QPainter& painter, QSizeF size) const {
    // Leaves before any helper runs when either side is 0 or less, so no empty layer is created
    // for the glow.
    if (size.isEmpty())
        return;
    // The helpers leave their own pens and brushes behind; save and restore keep these from the
    // caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (effects.contains(PillEffect::core))
        drawCore(painter, *this, size);
    if (effects.contains(PillEffect::gradient))
        drawGradient(painter, *this, size);
    if (effects.contains(PillEffect::pixels))
        drawCells(painter, *this, size);
    if (effects.contains(PillEffect::equalizer))
        drawEqualizer(painter, *this, size);
    if (effects.contains(PillEffect::face))
        drawFace(painter, *this, size);
    if (effects.contains(PillEffect::comet))
        drawComet(painter, *this, size);
    painter.restore();
}

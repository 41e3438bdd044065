/*
 * Works out and paints the orb's dots and lines at one moment of their entrance, p running from 0
 * to 1. frame() takes the orb's picture from OrbEngine and, while p is below 1, moves each dot
 * from a starting place: one of style.parts, a shrunken orb when it blooms, or the capsule's rim.
 * Colour, size and opacity are then adjusted for ink or dark mode. draw() paints the lines before
 * the discs, so dots cover lines; nothing is kept between calls.
 */
#include "Pill/PillDots.h"

#include "Pill/PillEffects.h"
#include "Pill/PillRgba.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace PillDots {
namespace {

RGB mix(const RGB& from, const RGB& to, double m) {
    return {from.r + (to.r - from.r) * m, from.g + (to.g - from.g) * m,
            from.b + (to.b - from.b) * m};
}

OrbFrame generate(const Placement& place) {
    const double t = place.t * place.preset.speed;
    switch (place.orb) {
    case OrbState::connecting:
        return OrbEngine::web(place.orbSize, t, place.preset);
    case OrbState::listening:
        return {OrbEngine::wave(place.orbSize, t, place.preset, 0), {}};
    case OrbState::working:
        return {OrbEngine::orbits(place.orbSize, t, place.preset), {}};
    case OrbState::composing:
    case OrbState::breathing:
        break;
    }
    return {OrbEngine::ribbon(place.orbSize, t, place.preset), {}};
}

struct Shared {
    double q;
    double a4;
    bool bloomIntro;
    double drift;
    QPointF centre; // the box centre in canvas points
};

void addLines(Frame& out, const std::vector<OrbLine>& lines, const Placement& place,
              const Style& style, bool dark, const Shared& shared) {
    const double p = std::min(place.p, 1.0);
    const double lp = lineFactor(p, shared.bloomIntro);
    if (lp <= 0.01)
        return;
    const QPointF shift = shared.centre - QPointF(place.orbSize / 2, place.orbSize / 2);
    for (const auto& line : lines) {
        const QPointF from = shift + QPointF(line.x1, line.y1);
        const QPointF to = shift + QPointF(line.x2, line.y2);
        if (style.halo)
            out.lines.push_back({from, to, *style.halo, 0.5 * lp, std::max(line.w, 1.0) + 1.6});
        if (style.ink) {
            out.lines.push_back({from, to, *style.ink, lp * std::min(0.4 * line.a + 0.8, 1.0),
                                 std::max(1.5 * line.w, 1.4)});
        } else {
            const double g = dark ? 1 - line.white : line.white;
            out.lines.push_back({from, to, {g, g, g}, lp * line.a, line.w});
        }
    }
}

} // namespace

// Clamps its input, so callers can pass progress that has not begun or has overshot. The halves
// meet at 0.5; 0.25 gives 0.0625.
double ease(double x) {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    if (x < 0.5)
        return 4 * x * x * x;
    return 1 - std::pow(2 - 2 * x, 3) / 2;
}

// Dots at the centre (rho 0) grow from p = 0 to 0.8, those at the edge from 0.2 to 1. For p and
// rho of 0.5 the scale is 0.15 + 0.85 * 0.5 = 0.575.
double bloomScale(double p, double rho) {
    return 0.15 + 0.85 * ease((p - 0.2 * rho) / 0.8);
}

// In a bloom the lines wait until p = 0.75 and are half in at 0.875; otherwise they follow p
// squared, 0.25 at half way.
double lineFactor(double p, bool bloomIntro) {
    return bloomIntro ? ease(4 * (p - 0.75)) : p * p;
}

// Distance from the centre to a capsule's edge along angle, gp being half the straight part and ry
// the cap's radius. It first meets the straight edge, and if that point lies beyond gp, takes the
// round cap instead. The infinity avoids dividing by zero and leads to the cap: gp 10 and ry 5
// give 15 at angle 0.
double rimDistance(double angle, double gp, double ry) {
    const double s = std::abs(std::sin(angle)), c = std::abs(std::cos(angle));
    double r = s <= 0.000001 ? INFINITY : ry / s;
    if (gp < c * r)
        r = gp * c + std::sqrt(std::max(ry * ry - gp * gp * s * s, 0.0));
    return r;
}

Frame frame(const Placement& place, const Style& style, bool dark) {
    const OrbFrame orb = generate(place);
    const double p = place.p;
    const double w = place.pill.width(), h = place.pill.height();
    const bool hasParts = style.parts && !style.parts->empty();
    // q brings in a dot's own colour and opacity over the last 40 % of p; a4 is full from p =
    // 0.25. Parts take precedence over a bloom.
    const Shared shared{ease((p - 0.6) / 0.4), std::min(4 * p, 1.0), style.bloom && !hasParts,
                        fracKeepingSign(place.t / 16) * 360,
                        QPointF(w / 2, h / 2) + place.orbOffset};
    Frame out;
    addLines(out, orb.lines, place, style, dark, shared);
    const double half = place.orbSize / 2;
    const double q = shared.q;
    for (std::size_t index = 0; index < orb.dots.size(); ++index) {
        const OrbDot& dot = orb.dots[index];
        const int i = int(index);
        const double dx = dot.x - half, dy = dot.y - half;
        const double angle = std::atan2(dy, dx);
        const double rho = half > 0 ? std::min(std::hypot(dx, dy) / half, 1.0) : 0;
        const double ax = place.orbOffset.x() + dx, ay = place.orbOffset.y() + dy;
        QPointF at(ax, ay);
        double r = dot.r, o = dot.a, f = 1;
        double g = std::clamp(dot.white, 0.0, 1.0);
        if (dark)
            g = 1 - g;
        RGB c{g, g, g};
        if (style.ink) {
            c = *style.ink;
        } else if (style.dots) {
            const double k = 0.45 + 0.75 * g;
            const RGB s = PillPalette::sample(*style.dots, angle, shared.drift);
            c = {std::min(k * s.r, 1.0), std::min(k * s.g, 1.0), std::min(k * s.b, 1.0)};
        }
        // Every branch's progress e, and q, reach 1 by p = 1, so dots arrive at their own place
        // and colour.
        if (p < 1) {
            if (hasParts) {
                const auto& parts = *style.parts;
                // The stride scatters neighbouring dots: with 5 parts, dots 0, 1 and 2 start from
                // parts 0, 2 and 4.
                const PillPart& part = parts[(37 * index) % parts.size()];
                const double e = ease((p - 0.15 * (1 - rho)) / 0.75);
                // The factor runs from 0.35 to 1, so dots start within the part's radius. Turning
                // by the golden angle, 2.399963 radians, spreads them around it.
                const double spread = (0.35 + 0.1625 * (i % 5)) * part.radius;
                const QPointF start = part.point + QPointF(std::cos(2.399963 * i) * spread,
                                                           std::sin(2.399963 * i) * spread);
                at = start + (QPointF(ax, ay) - start) * e;
                const double r0 = std::min(dot.r, 1.1);
                r = r0 + (dot.r - r0) * e;
                c = mix(part.color, c, std::max(0.6 * e, q));
                o = shared.a4 * (0.85 * (1 - q) + q * dot.a);
            } else if (shared.bloomIntro) {
                const double s = bloomScale(p, rho);
                const double e = ease((p - 0.2 * rho) / 0.8);
                at = place.orbOffset + QPointF(dx * s, dy * s);
                r = 0.5 + (dot.r - 0.5) * e;
                f = ease(p / 0.45);
            } else {
                const double gap = (w - h) / 2, gp = std::max(gap, 0.0);
                const double ry = std::max(h / 2 - 2.5, 1.0);
                const double rim = rimDistance(angle, gp, ry);
                // Outer dots lead here: at rho 1 they travel from p = 0 to 0.7, at the centre from
                // 0.2 to 0.9.
                const double e = ease((p - 0.2 * (1 - rho)) / 0.7);
                const QPointF from(rim * std::cos(angle), rim * std::sin(angle));
                at = from + (QPointF(ax, ay) - from) * e;
                r = 1.3 + (dot.r - 1.3) * e;
                // Kept inside the body.
                const double clearance = std::max(h / 2 - (r + 1), 0.0);
                // xc is the nearest point on the capsule's middle line; a dot too far from it is
                // pulled back. With w 100, h 40 and r 2, clearance is 17, so a dot at (50, 0)
                // measures 20 from xc = 30 and moves to x = 47.
                const double xc = gap < 0 ? 0 : std::clamp(at.x(), -gap, gap);
                const double d = std::hypot(at.x() - xc, at.y());
                if (d > clearance && d > 0)
                    at = {xc + clearance * (at.x() - xc) / d, clearance * at.y() / d};
                const RGB s = PillPalette::sample(style.rim, angle, shared.drift);
                c = mix(s, c, q);
                o = shared.a4 * (0.75 * (1 - q) + q * dot.a);
            }
        }
        // Ink replaces the entrance colours too. Opacity gets a floor of 0.85, or 0.8 in dark
        // mode, but f is applied later, so a bloom still fades in from nothing.
        if (style.ink) {
            c = *style.ink;
            o = std::min(0.3 * o + 0.85, 1.0);
            r *= 1.45;
        } else if (dark) {
            c = towardWhite(c, 0.4);
            o = std::min(0.3 * o + 0.8, 1.0);
            r *= 1.3;
        }
        // Until here positions count from the pill's centre. The halo is added first so that the
        // dot covers it.
        const QPointF centre = QPointF(w / 2, h / 2) + at;
        if (style.halo)
            out.discs.push_back({centre, r + 1.1, *style.halo, 0.55 * f * o});
        out.discs.push_back({centre, r, c, f * o});
    }
    return out;
}

void draw(QPainter& painter, const Placement& place, const Style& style, bool dark) {
    const Frame dots = frame(place, style, dark);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const auto& line : dots.lines) {
        painter.setPen(QPen(rgba(line.color, line.opacity), line.width));
        painter.drawLine(line.from, line.to);
    }
    painter.setPen(Qt::NoPen);
    for (const auto& disc : dots.discs) {
        if (disc.opacity <= 0)
            continue;
        painter.setBrush(rgba(disc.color, disc.opacity));
        painter.drawEllipse(disc.centre, disc.radius, disc.radius);
    }
    painter.restore();
}

} // namespace PillDots

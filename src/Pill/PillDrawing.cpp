/*
 * Builds paths as lists of elements and paints them, flat or bent round a vertical cylinder. A
 * caller fills a PillPath; BentContext's fill and stroke then bend it, work out one fade for the
 * whole path from its flat shape, and pass the result to the painter as a QPainterPath. Without a
 * radius the path goes through unchanged, curves included. The context's painter must be set
 * before fill or stroke, which use it unchecked.
 */
#include "Pill/PillDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Handle length of a cubic quarter circle as a share of its radius: 4/3 of tan(22.5°), the value
// addArc works out for a full quarter turn.
constexpr double bezierCircle = 0.5523;

QPointF polar(QPointF centre, double radius, double radians) {
    return centre + QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

QPointF lerp(QPointF a, QPointF b, double t) {
    return a + (b - a) * t;
}

QPointF quadAt(QPointF p0, QPointF c, QPointF p1, double t) {
    return lerp(lerp(p0, c, t), lerp(c, p1, t), t);
}

QPointF cubicAt(QPointF p0, QPointF c1, QPointF c2, QPointF p1, double t) {
    const QPointF a = lerp(p0, c1, t), b = lerp(c1, c2, t), c = lerp(c2, p1, t);
    return lerp(lerp(a, b, t), lerp(b, c, t), t);
}

double length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

} // namespace

void PillPath::moveTo(QPointF to) {
    items.push_back({Kind::move, to, {}, {}});
}

void PillPath::lineTo(QPointF to) {
    items.push_back({Kind::line, to, {}, {}});
}

void PillPath::quadTo(QPointF control, QPointF to) {
    items.push_back({Kind::quad, to, control, {}});
}

void PillPath::cubicTo(QPointF c1, QPointF c2, QPointF to) {
    items.push_back({Kind::cubic, to, c1, c2});
}

void PillPath::close() {
    items.push_back({Kind::close, {}, {}, {}});
}

// An end angle below the start counts as no sweep, leaving one piece of zero length at the start
// point. From 0 to 270 degrees gives three quarter pieces.
void PillPath::addArc(QPointF centre, double radius, double fromDegrees, double toDegrees) {
    const double from = fromDegrees * std::numbers::pi / 180;
    const double sweep = std::max(0.0, toDegrees - fromDegrees) * std::numbers::pi / 180;
    const QPointF start = polar(centre, radius, from);
    if (items.empty() || items.back().kind == Kind::close)
        moveTo(start);
    else
        lineTo(start);
    // The small subtraction keeps rounding from adding a piece when the sweep is a whole number of
    // quarter turns.
    const int pieces = std::max(1, int(std::ceil(sweep / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / pieces;
    const double k = 4.0 / 3 * std::tan(step / 4) * radius;
    for (int i = 0; i < pieces; ++i) {
        const double a = from + i * step, b = a + step;
        const QPointF p0 = polar(centre, radius, a), p1 = polar(centre, radius, b);
        // The handles lie along the tangents, forward from the start and backward from the end, so
        // neighbouring pieces join without a kink.
        cubicTo(p0 + QPointF(-std::sin(a), std::cos(a)) * k,
                p1 - QPointF(-std::sin(b), std::cos(b)) * k, p1);
    }
}

void PillPath::addEllipse(const QRectF& rect) {
    const QPointF c = rect.center();
    const double rx = rect.width() / 2, ry = rect.height() / 2;
    const double kx = rx * bezierCircle, ky = ry * bezierCircle;
    moveTo({c.x() + rx, c.y()});
    cubicTo({c.x() + rx, c.y() + ky}, {c.x() + kx, c.y() + ry}, {c.x(), c.y() + ry});
    cubicTo({c.x() - kx, c.y() + ry}, {c.x() - rx, c.y() + ky}, {c.x() - rx, c.y()});
    cubicTo({c.x() - rx, c.y() - ky}, {c.x() - kx, c.y() - ry}, {c.x(), c.y() - ry});
    cubicTo({c.x() + kx, c.y() - ry}, {c.x() + rx, c.y() - ky}, {c.x() + rx, c.y()});
    close();
}

// The radius is cut to half the shorter side, so 100 by 30 with radius 40 gets 15 and becomes a
// capsule. Neither side may be negative, since the clamp's upper bound must not fall below 0.
void PillPath::addRoundedRect(QPointF centre, double width, double height, double radius) {
    const double r = std::clamp(radius, 0.0, std::min(width, height) / 2);
    const double l = centre.x() - width / 2, t = centre.y() - height / 2;
    const double rt = l + width, b = t + height, k = r * (1 - bezierCircle);
    moveTo({l + r, t});
    lineTo({rt - r, t});
    cubicTo({rt - k, t}, {rt, t + k}, {rt, t + r});
    lineTo({rt, b - r});
    cubicTo({rt, b - k}, {rt - k, b}, {rt - r, b});
    lineTo({l + r, b});
    cubicTo({l + k, b}, {l, b - k}, {l, b - r});
    lineTo({l, t + r});
    cubicTo({l, t + k}, {l + k, t}, {l + r, t});
    close();
}

QRectF PillPath::boundingRect() const {
    return toPainterPath().boundingRect();
}

QPainterPath PillPath::toPainterPath() const {
    QPainterPath path;
    // With the winding rule, overlapping subpaths that run the same way fill as one shape instead
    // of cutting holes in each other.
    path.setFillRule(Qt::WindingFill);
    for (const auto& e : items) {
        switch (e.kind) {
        case Kind::move:
            path.moveTo(e.to);
            break;
        case Kind::line:
            path.lineTo(e.to);
            break;
        case Kind::quad:
            path.quadTo(e.c1, e.to);
            break;
        case Kind::cubic:
            path.cubicTo(e.c1, e.c2, e.to);
            break;
        case Kind::close:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

PillPath PillPath::fromPainterPath(const QPainterPath& path) {
    PillPath out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.isMoveTo()) {
            out.moveTo(e);
        } else if (e.isLineTo()) {
            out.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // Qt stores a cubic as three elements, the first control point and then two data
            // elements, hence the skip by two. Qt has no close element, so a closed subpath comes
            // back as plain lines and curves.
            out.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    return out;
}

PillPath roundedPolygon(const std::vector<QPointF>& points, const std::vector<double>& radii) {
    PillPath path;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = points[i];
        // Adding n before subtracting keeps the unsigned index from wrapping below zero at the
        // first corner.
        const QPointF a = points[(i + n - 1) % n];
        const QPointF b = points[(i + 1) % n];
        const double r = radii[i];
        // The floor keeps coincident points from causing a division by zero.
        const double toPrevious = std::max(length(a - p), 0.001);
        const double toNext = std::max(length(b - p), 0.001);
        // On an edge 10 long, a radius of 8 is cut to 5, so the roundings at both ends meet in the
        // middle and never overlap. `radii` needs an entry for every point.
        const QPointF start = p + (a - p) * (std::min(toPrevious / 2, r) / toPrevious);
        const QPointF end = p + (b - p) * (std::min(toNext / 2, r) / toNext);
        if (i == 0)
            path.moveTo(start);
        else
            path.lineTo(start);
        path.quadTo(p, end);
    }
    path.close();
    return path;
}

// Treats the distance from the axis as arc length and projects it by the sine: with radius 20, 10
// out lands at about 9.59. Stopping at 1.4 radians, just short of a quarter turn, keeps far points
// from folding back. A radius that is set must not be 0.
double BentContext::bendX(double x) const {
    if (!radius)
        return x;
    const double r = *radius;
    return axis + r * std::sin(std::clamp((x - axis) / r, -1.4, 1.4));
}

double BentContext::opacityFactor(const PillPath& path) const {
    if (!radius)
        return 1;
    const double m = (path.boundingRect().center().x() - axis) / *radius;
    // Full opacity holds up to about 0.94 radians from the axis; the clamp at 1.4 leaves about
    // 0.29 at the rim.
    return std::clamp(1.7 * std::cos(std::clamp(m, -1.4, 1.4)), 0.0, 1.0);
}

PillPath BentContext::bent(const PillPath& path) const {
    if (!radius)
        return path;
    PillPath out;
    auto bend = [&](QPointF p) {
        return QPointF(bendX(p.x()), p.y());
    };
    // Bending the control points alone would not bend the curve, so it is sampled into short
    // lines. Sampling runs on flat points, and each sample is bent once. Step 0 is left out
    // because the path already stands there.
    auto walk = [&](int steps, const auto& at) {
        for (int i = 1; i <= steps; ++i)
            out.lineTo(bend(at(double(i) / steps)));
    };
    QPointF current, start;
    for (const auto& e : path.elements()) {
        const QPointF from = current;
        switch (e.kind) {
        case PillPath::Kind::move:
            out.moveTo(bend(e.to));
            start = e.to;
            break;
        case PillPath::Kind::line:
            walk(8, [&](double t) { return lerp(from, e.to, t); });
            break;
        case PillPath::Kind::quad:
            walk(10, [&](double t) { return quadAt(from, e.c1, e.to, t); });
            break;
        case PillPath::Kind::cubic:
            walk(12, [&](double t) { return cubicAt(from, e.c1, e.c2, e.to, t); });
            break;
        case PillPath::Kind::close:
            // The closing edge is walked too, or it would stay straight. The `continue` keeps the
            // close element's unused point from becoming the current one.
            walk(8, [&](double t) { return lerp(from, start, t); });
            out.close();
            current = start;
            continue;
        }
        current = e.to;
    }
    return out;
}

void BentContext::fill(const PillPath& path, const QBrush& shading) const {
    ctx->save();
    ctx->setOpacity(ctx->opacity() * opacityFactor(path) * opacity);
    ctx->fillPath(bent(path).toPainterPath(), shading);
    ctx->restore();
}

void BentContext::stroke(const PillPath& path, const QBrush& shading, const QPen& style) const {
    ctx->save();
    ctx->setOpacity(ctx->opacity() * opacityFactor(path) * opacity);
    QPen pen = style;
    pen.setBrush(shading);
    ctx->strokePath(bent(path).toPainterPath(), pen);
    ctx->restore();
}

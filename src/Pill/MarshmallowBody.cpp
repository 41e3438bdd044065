/*
 * Builds the outline and face shapes of the pill's body and paints the light and shadow over it.
 * The geometry methods give paths in a canvas starting at (0, 0), the flavour functions give the
 * colours, and the depth's draw combines them. A flat body that is not glassy gets just the lens;
 * otherwise a per-thread cache supplies the layers beneath the lip and an uncoloured lip, which is
 * tinted for the current time on a copy. Positions scale with width and height, while blur radii
 * and stroke widths scale with a separate factor.
 */
#include "Pill/MarshmallowBody.h"

#include "Ui/OffscreenLayer.h"

#include <QLinearGradient>
#include <QPainter>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Handle length, as a fraction of the radius, with which one cubic closely follows a quarter of a
// circle or ellipse.
constexpr double bezierCircle = 0.5523;

QColor withAlpha(const RGB& color, double alpha) {
    return QColor::fromRgbF(float(color.r), float(color.g), float(color.b), float(alpha));
}

QColor white(double alpha) {
    return withAlpha({1, 1, 1}, alpha);
}

QColor black(double alpha) {
    return withAlpha({0, 0, 0}, alpha);
}

RGB times(const RGB& c, double factor) {
    return {std::min(c.r * factor, 1.0), std::min(c.g * factor, 1.0), std::min(c.b * factor, 1.0)};
}

// Six cubics run anticlockwise on screen from the top centre, the right half mirroring the left.
// The sides bow inward slightly: control points at 0.016 of the width bring the curve 0.012 in at
// mid-height, which is 1.2 on a body 100 wide.
QPainterPath marshmallow(const QRectF& r) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath path;
    path.moveTo(x + 0.5 * w, y);
    path.cubicTo(x + 0.14 * w, y, x, y + 0.06 * h, x, y + 0.26 * h);
    path.cubicTo(x + 0.016 * w, y + 0.42 * h, x + 0.016 * w, y + 0.58 * h, x, y + 0.74 * h);
    path.cubicTo(x, y + 0.95 * h, x + 0.19 * w, y + h, x + 0.5 * w, y + h);
    path.cubicTo(x + w - 0.19 * w, y + h, x + w, y + 0.95 * h, x + w, y + 0.74 * h);
    path.cubicTo(x + w - 0.016 * w, y + 0.58 * h, x + w - 0.016 * w, y + 0.42 * h, x + w,
                 y + 0.26 * h);
    path.cubicTo(x + w, y + 0.06 * h, x + w - 0.14 * w, y, x + 0.5 * w, y);
    path.closeSubpath();
    return path;
}

// The numbers both half-ellipses of the top face share.
struct LipCurves {
    // Both curves end at height d, c in from either side, and meet the middle e at depths g1 and
    // g2. f is the horizontal handle at the middle; k1 and k2 are the vertical handles at the
    // ends. For height 100, d is 8.208 and g1 is 21.5, so k1 is about 15.5.
    double c, d, e, f, g1, g2, k1, k2, w;

    explicit LipCurves(const MarshmallowGeometry& g)
        : c(0.07232 * g.width), d(0.08208 * g.height), e(0.5 * g.width), f((e - c) * bezierCircle),
          g1(0.215 * g.height), g2(0.24 * g.height), k1(d + (g1 - d) * bezierCircle),
          k2(d + (g2 - d) * bezierCircle), w(g.width) {}

    // Continues from the path's current point, which must already be (c, d), and ends at (w - c,
    // d).
    void upper(QPainterPath& path) const {
        path.cubicTo(c, k1, e - f, g1, e, g1);
        path.cubicTo(e + f, g1, w - c, k1, w - c, d);
    }
};

// Glass wins over flavour, so a glassy body has the same depth in any flavour. The numbers are
// positional and must keep the order of the struct's fields.
MarshmallowDepthValues depthValues(bool glassy, MarshmallowFlavor flavor) {
    if (glassy)
        return {0.16, 0.20, 0.42, 0.16, 0.55, 0.16, 0.40};
    if (flavor == MarshmallowFlavor::classic)
        return {0.10, 0.28, 0.26, 0.08, 0.40, 0.32, 0.42};
    return {0.03, 0.10, 0.10, 0.02, 0, 0.10, 0.12};
}

QPen linePen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Draws a layer blurred by `radius` at `opacity`, only over the part of the canvas the blur of
// `reach` can touch: most layers cover a small band of the body. The layer keeps the point the
// top face runs past the canvas, so the gloss does not fade at the canvas's edges as if cut
// there; the canvas's own bounds cut the result. Drawn opaque and faded as a whole, since Qt
// hands translucent fills of many spans to other threads.
void blurred(QPainter& painter, const QRectF& canvas, const QRectF& reach, double radius,
             double opacity, const std::function<void(QPainter&)>& draw) {
    // Three radii leave room for the blur to fade out: a radius of 2 widens the area by 6 on each
    // side. A radius of 0 adds nothing.
    const double margin = 3 * radius;
    const QRectF area =
        reach.adjusted(-margin, -margin, margin, margin).intersected(canvas.adjusted(-1, -1, 1, 1));
    if (area.isEmpty())
        return;
    OffscreenLayer layer(painter, area);
    layer.paint(draw);
    layer.blur(radius);
    layer.drawInto(painter, opacity);
}

// The lens's ends and the control point of its lower edge, as fractions of the height.
constexpr double lensLeft = 0.13, lensRight = 0.125, lensLow = 0.264;

// Two curves share their end points and differ in the control point's height, leaving a thin
// sliver between them. At height 100 its middle runs from about 15.9 down to 19.6.
void drawLens(QPainter& painter, double w, double h, MarshmallowFlavor flavor) {
    QPainterPath lens;
    lens.moveTo(0.155 * w, lensLeft * h);
    lens.quadTo(0.5 * w, 0.19 * h, 0.86 * w, lensRight * h);
    lens.quadTo(0.5 * w, lensLow * h, 0.155 * w, lensLeft * h);
    lens.closeSubpath();
    painter.fillPath(lens, MarshmallowFlavors::ink(flavor));
}

} // namespace

// Insetting rebuilds the shape in a smaller rectangle instead of offsetting the curve, so the
// marshmallow's gap equals the inset where it touches the rectangle and only roughly elsewhere. An
// inset that uses up the rectangle gives an empty path.
QPainterPath PillOutline::path(const QRectF& rect) const {
    const QRectF r = rect.adjusted(insetAmount, insetAmount, -insetAmount, -insetAmount);
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    if (tavrin)
        return marshmallow(r);
    // Any capsule with half the shorter side as its corner radius serves for both styles.
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Insets add up: 2 followed by 0.5 gives 2.5.
PillOutline PillOutline::inset(double amount) const {
    PillOutline copy = *this;
    copy.insetAmount += amount;
    return copy;
}

// The upper curve runs left to right and the lower one back, closing a crescent that is 0.025 of
// the height thick in the middle, or 2.5 at height 100.
QPainterPath MarshmallowGeometry::rim() const {
    const LipCurves l(*this);
    QPainterPath path;
    path.moveTo(l.c, l.d);
    l.upper(path);
    path.cubicTo(width - l.c, l.k2, l.e + l.f, l.g2, l.e, l.g2);
    path.cubicTo(l.e - l.f, l.g2, l.c, l.k2, l.c, l.d);
    path.closeSubpath();
    return path;
}

// Covers what lies above the upper lip curve and runs one point past the canvas at the left, right
// and top, so a blur does not lighten those edges.
QPainterPath MarshmallowGeometry::top() const {
    const LipCurves l(*this);
    QPainterPath path;
    path.moveTo(l.c, l.d);
    l.upper(path);
    path.lineTo(width + 1, l.d);
    path.lineTo(width + 1, -1);
    path.lineTo(-1, -1);
    path.lineTo(-1, l.d);
    path.closeSubpath();
    return path;
}

// The lower edge of the lens is lowest halfway along its curve.
double MarshmallowGeometry::lidLine() const {
    // Halfway along a quadratic curve the weights are 1, 2 and 1 over 4, which gives about 19.6 at
    // height 100.
    return (lensLeft + 2 * lensLow + lensRight) / 4 * height;
}

// The same fraction as g2, the lowest point of the lip; the two must change together.
double MarshmallowGeometry::faceTop() const {
    return 0.24 * height;
}

// The lower lip curve of rim(), left open so that stroking it draws no line along the upper side.
QPainterPath MarshmallowGeometry::rimUnderside() const {
    const LipCurves l(*this);
    QPainterPath path;
    path.moveTo(l.c, l.d);
    path.cubicTo(l.c, l.k2, l.e - l.f, l.g2, l.e, l.g2);
    path.cubicTo(l.e + l.f, l.g2, width - l.c, l.k2, width - l.c, l.d);
    return path;
}

namespace MarshmallowFlavors {

std::optional<Pastel> pastel(MarshmallowFlavor flavor) {
    switch (flavor) {
    case MarshmallowFlavor::mint:
        return Pastel::mint;
    case MarshmallowFlavor::sky:
        return Pastel::sky;
    case MarshmallowFlavor::blush:
        return Pastel::blush;
    case MarshmallowFlavor::peach:
        return Pastel::peach;
    case MarshmallowFlavor::classic:
    case MarshmallowFlavor::white:
    case MarshmallowFlavor::toasted:
        break;
    }
    return std::nullopt;
}

std::array<GradientStop, 4> sides(MarshmallowFlavor flavor) {
    // Pastels derive their stops from one colour, darkened at both ends and pure at 0.34.
    if (const auto p = pastel(flavor)) {
        const RGB c = rgb(*p);
        return {{{times(c, 0.8), 0}, {c, 0.34}, {times(c, 0.965), 0.68}, {times(c, 0.78), 1}}};
    }
    switch (flavor) {
    case MarshmallowFlavor::classic:
        return {{{{0.008, 0.008, 0.008}, 0},
                 {{0.16, 0.16, 0.19}, 0.30},
                 {{0.07, 0.07, 0.085}, 0.58},
                 {{0.004, 0.004, 0.004}, 1}}};
    case MarshmallowFlavor::toasted:
        return {{{{0.88, 0.83, 0.74}, 0},
                 {{0.995, 0.965, 0.90}, 0.34},
                 {{0.97, 0.93, 0.85}, 0.66},
                 {{0.86, 0.80, 0.70}, 1}}};
    default:
        break;
    }
    // White ends up here, the pastels having returned above.
    return {{{{0.80, 0.785, 0.76}, 0},
             {{1.0, 0.99, 0.975}, 0.34},
             {{0.955, 0.94, 0.915}, 0.68},
             {{0.78, 0.765, 0.74}, 1}}};
}

RGB flatRGB(MarshmallowFlavor flavor) {
    if (const auto p = pastel(flavor))
        return rgb(*p);
    return {0.988, 0.961, 0.933};
}

// Classic's sides are nearly black, so its ink is light; the other flavours take dark ink.
QColor ink(MarshmallowFlavor flavor) {
    if (flavor == MarshmallowFlavor::classic)
        return white(0.95);
    if (flavor == MarshmallowFlavor::toasted)
        return withAlpha({0.27, 0.15, 0.07}, 1);
    return withAlpha({0.17, 0.15, 0.16}, 1);
}

} // namespace MarshmallowFlavors

MarshmallowDepthValues MarshmallowDepth::values() const {
    return depthValues(glassy, flavor);
}

RGB MarshmallowDepth::lipColor() const {
    if (skin == PillColor::glass || skin == PillColor::off)
        return {1, 1, 1};
    // One turn takes 16 units of t: at t = 20 the quotient 1.25 leaves 0.25, a turn of 90 degrees.
    // The sample is then mixed a fifth of the way to white, so a channel of 0.5 becomes 0.6.
    const double q = std::fmod(t / 16, 1.0);
    const RGB c = PillPalette::sample(PillPalette::stops(skin), std::numbers::pi / 2, q * 360);
    return {c.r + (1 - c.r) * 0.2, c.g + (1 - c.g) * 0.2, c.b + (1 - c.b) * 0.2};
}

namespace {

// Everything of the depth but the lip's colour depends on the body's size and flavour alone, so
// a body at rest reuses it from frame to frame: the layers beneath the lip composited in one
// image (compositing "over" is associative), and the lip's blurred shape, coloured each frame.
struct DepthLayers {
    // The fields down to glassy are the cache key and the two images are the result. Anything new
    // that paintBeneath depends on must join the key, or stale layers would be reused.
    QSize pixels;
    double ratio = 0;
    double scale = 0;
    MarshmallowFlavor flavor = MarshmallowFlavor::classic;
    bool glassy = false;
    QImage beneath;
    QImage lip;
};

// Paints from the bottom up, so the order of the blocks decides what covers what.
void paintBeneath(QPainter& painter, double w, double h, double s, MarshmallowFlavor flavor,
                  bool glassy) {
    const QRectF canvas(0, 0, w, h);
    const bool other = !glassy && flavor != MarshmallowFlavor::classic;
    const MarshmallowDepthValues v = depthValues(glassy, flavor);
    const PillOutline outline{MarshmallowBuild::smooth, CornerStyle::continuous, 0};
    const MarshmallowGeometry geometry{w, h};
    if (glassy) {
        QLinearGradient sheen(0, 0, w, 0);
        sheen.setStops({{0, black(0.16)}, {0.28, white(0.10)}, {0.56, black(0)}, {1, black(0.2)}});
        painter.fillRect(canvas, sheen);
    }
    // Centred 1.2 in and 1.6 wide, the stroke covers 0.4 to 2.0 inside the outline at scale 1
    // before it is blurred.
    blurred(painter, canvas, canvas, 1.6 * s, v.glint, [&](QPainter& p) {
        p.strokePath(outline.inset(1.2 * s).path(canvas), linePen(white(1), 1.6 * s));
    });
    if (other)
        blurred(painter, canvas, canvas, 0, 0.09, [&](QPainter& p) {
            p.strokePath(outline.inset(0.35 * s).path(canvas), linePen(black(1), 0.7 * s));
        });
    // The shade starts fully clear at mid-height, so the top of its rectangle shows no seam.
    QLinearGradient shade(0, 0.5 * h, 0, h);
    shade.setStops({{0, black(0)}, {1, black(v.shade)}});
    painter.fillRect(QRectF(0, 0.5 * h, w, 0.5 * h), shade);
    const QRectF topFace(0, 0, w, 0.25 * h);
    // Opacity is 1 here because the gradient's stops already carry the fade.
    blurred(painter, canvas, topFace, 2.2 * s, 1, [&](QPainter& p) {
        QLinearGradient gloss(0, 0, 0, 0.24 * h);
        gloss.setStops({{0, white(v.glossStart)}, {1, white(v.glossEnd)}});
        p.fillPath(geometry.top(), gloss);
    });
    const QRectF highlight(0.2 * w, 0.035 * h, 0.36 * w, 0.07 * h);
    if (v.highlight > 0)
        blurred(painter, canvas, highlight, 1.6 * s, v.highlight, [&](QPainter& p) {
            QPainterPath ellipse;
            ellipse.addEllipse(highlight);
            p.fillPath(ellipse, white(1));
        });
    const QPainterPath shadow = geometry.rimUnderside().translated(0, 1.8 * s);
    // A path's bounding box ignores the pen, so it grows by half the 2.6 stroke width.
    blurred(painter, canvas, shadow.boundingRect().adjusted(-1.3 * s, -1.3 * s, 1.3 * s, 1.3 * s),
            3 * s, v.lipShadow,
            [&](QPainter& p) { p.strokePath(shadow, linePen(black(1), 2.6 * s)); });
}

const DepthLayers& depthLayers(const QPainter& painter, double w, double h, double s,
                               MarshmallowFlavor flavor, bool glassy) {
    const QRectF canvas(0, 0, w, h);
    // Made before the lookup because it tells the pixel size and ratio for this painter; on a hit
    // it is dropped unpainted.
    OffscreenLayer beneath(painter, canvas);
    const QSize pixels = beneath.image().size();
    const double ratio = beneath.image().devicePixelRatio();
    thread_local std::array<DepthLayers, 4> cache;
    thread_local std::size_t next = 0;
    for (const DepthLayers& layers : cache)
        if (layers.pixels == pixels && layers.ratio == ratio && layers.scale == s &&
            layers.flavor == flavor && layers.glassy == glassy)
            return layers;
    beneath.paint([&](QPainter& p) { paintBeneath(p, w, h, s, flavor, glassy); });
    OffscreenLayer lip(painter, canvas);
    // White ink serves as a mask: only its alpha survives the later tinting.
    lip.paint([&](QPainter& p) { p.fillPath(MarshmallowGeometry{w, h}.rim(), Qt::white); });
    lip.blur(2.2 * s);
    // Slots are reused in rotation, so a fifth miss replaces the first entry. The returned
    // reference holds its content only until its slot comes round again.
    DepthLayers& entry = cache[next++ % cache.size()];
    entry = {pixels, ratio, s, flavor, glassy, beneath.image(), lip.image()};
    return entry;
}

} // namespace

void MarshmallowDepth::draw(QPainter& painter, QSizeF size) const {
    const double w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (flat && !glassy) {
        drawLens(painter, w, h, flavor);
        painter.restore();
        return;
    }
    const DepthLayers& layers = depthLayers(painter, w, h, scale, flavor, glassy);
    const auto whole = [](const QImage& image) {
        return QRectF(QPointF(0, 0), image.deviceIndependentSize());
    };
    drawPixels(painter, whole(layers.beneath), layers.beneath);
    // The tint goes on a copy, which keeps the cached lip colourless for the next frame.
    QImage lip = layers.lip.copy();
    lip.setDevicePixelRatio(layers.lip.devicePixelRatio());
    {
        QPainter tint(&lip);
        // SourceIn takes the fill's colour and scales it by the alpha already there, preserving
        // the blurred edge.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(lip.rect(), lipColor().color());
    }
    // Multiplying keeps a fade set by the caller. It comes after the layers beneath, whose own
    // opacities are already in their image.
    painter.setOpacity(painter.opacity() * values().lip);
    drawPixels(painter, whole(lip), lip);
    painter.restore();
}

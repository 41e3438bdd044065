/*
 * Paints the pill's body fill, the galaxy star field, the celebration stars and the glass voice
 * light. Animation comes from the time, age or level held in the fields, so the same fields and
 * size ask for the same picture. Where a fill needs shaping or fading as a whole, it goes into an
 * offscreen layer first, is cut by the outline or a blurred mask, and is then composited. The two
 * costly results, the resampled surface and the softened mask, are kept in small per-thread caches
 * that hand out references, to be used before later calls refill the slot.
 */
#include "Pill/PillSurfaces.h"

#include "Pill/MarshmallowImages.h"
#include "Pill/PillRgba.h"
#include "Pill/SoftCapsule.h"
#include "Ui/OffscreenLayer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Nebula and star positions are fractions of this field, and stars wrap at its width. In a canvas
// 300 wide the star field runs from x = 10 to 290, with plain background beside it.
constexpr double fieldWidth = 280;
constexpr double fieldHeight = 64;

// Qt's default pen has square caps and bevel joins, so cap, join and miter limit are set
// explicitly.
QPen borderPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// Fills `area` with a radial gradient from `inner` to clear at `radius`. Unsmoothed, an ellipse
// is one span a row, which Qt fills here rather than on other threads; that serves where the
// gradient has faded to nothing at the edge. A nebula's flattened ellipse cuts its gradient
// off at 40 % above and below, an edge that shows in a tall canvas and so is smoothed.
void fillRadial(QPainter& painter, QPointF centre, double radius, const QRectF& area,
                const QColor& inner, bool smoothEdge) {
    // Same colour at zero alpha, so just the alpha falls off along the radius.
    QColor outer = inner;
    outer.setAlphaF(0);
    QRadialGradient gradient(centre, radius);
    gradient.setStops({{0, inner}, {1, outer}});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, smoothEdge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(area);
    painter.restore();
}

// Opacity of the black shade at the bottom edge of a layered body. The classic flavour takes far
// more than the others.
double bodyShade(MarshmallowFlavor flavor) {
    switch (flavor) {
    case MarshmallowFlavor::classic:
        return 0.7;
    case MarshmallowFlavor::white:
        return 0.22;
    case MarshmallowFlavor::toasted:
        return 0.18;
    default:
        break;
    }
    return 0.2;
}

// Builds the body from a side-to-side gradient, the texture and a shade, for flavours that have no
// ready surface image. The shade starts 55 % down: on a body 40 high it is clear down to 22 and
// reaches full strength at 40.
void drawLayeredBody(QPainter& painter, const QRectF& rect, MarshmallowFlavor flavor) {
    QLinearGradient sides(rect.left(), 0, rect.right(), 0);
    for (const auto& stop : MarshmallowFlavors::sides(flavor))
        sides.setColorAt(stop.at, stop.color.color());
    painter.fillRect(rect, sides);
    MarshmallowImages::drawTexture(painter, rect, flavor);
    QLinearGradient shade(rect.left() + 0.5 * rect.width(), rect.top() + 0.55 * rect.height(),
                          rect.left() + 0.5 * rect.width(), rect.bottom());
    shade.setStops({{0, rgbaKeepingChannels({0, 0, 0}, 0)},
                    {1, rgbaKeepingChannels({0, 0, 0}, bodyShade(flavor))}});
    painter.fillRect(rect, shade);
}

// The surface resampled to the body's pixels, kept while the body keeps its size: resampling
// every frame costs more than the rest of the body.
const QImage& fitted(const QImage& surface, QSize pixels, double ratio) {
    struct Fit {
        qint64 source = 0;
        QSize pixels;
        QImage image;
    };
    // Four slots per thread, refilled in turn. A returned reference holds until the fourth later
    // miss on the same thread overwrites its slot, so callers draw with it at once.
    thread_local std::array<Fit, 4> fits;
    thread_local std::size_t next = 0;
    for (const Fit& fit : fits)
        if (fit.source == surface.cacheKey() && fit.pixels == pixels)
            return fit.image;
    Fit& fit = fits[next++ % fits.size()];
    fit = {surface.cacheKey(), pixels,
           surface.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
    fit.image.setDevicePixelRatio(ratio);
    return fit.image;
}

// The softened body mask depends on the body's size alone; a body at rest reuses it.
const OffscreenLayer& softMask(const QPainter& painter, const QRectF& rect,
                               const PillOutline& outline, double soften) {
    struct Mask {
        QRectF rect;
        double ratio = 0;
        PillOutline outline;
        double soften = 0;
        std::optional<OffscreenLayer> layer;
    };
    thread_local std::array<Mask, 4> masks;
    thread_local std::size_t next = 0;
    // Created before the lookup because the layer tells the pixel ratio that is part of the key.
    // On a hit it is dropped unpainted.
    OffscreenLayer fresh(painter, rect);
    const double ratio = fresh.image().devicePixelRatio();
    for (const Mask& mask : masks)
        if (mask.layer && mask.rect == rect && mask.ratio == ratio && mask.outline == outline &&
            mask.soften == soften)
            return *mask.layer;
    fresh.paint([&](QPainter& p) { p.fillPath(outline.path(rect), Qt::black); });
    fresh.blur(soften);
    Mask& mask = masks[next++ % masks.size()];
    // The layer is moved in, so the ratio had to be read from it earlier. The returned reference
    // follows the same rule as in `fitted`: the slot is reused after three more misses have filled
    // the others.
    mask = {rect, ratio, outline, soften, std::move(fresh)};
    return *mask.layer;
}

// Walks distance `s` clockwise round a capsule `c` wide and `d` high, starting where the top
// straight begins: top, right arc, bottom, left arc. For 100 x 36 the radius is 18 and the
// straight 64, so s = 64 gives (82, 0) and a quarter turn further gives (100, 18). When `c` is not
// larger than `d` the straights vanish and a circle is left.
QPointF edgePoint(double s, double c, double d) {
    const double rh = d / 2, straight = std::max(c - d, 0.0);
    const double arc = std::numbers::pi * rh;
    const double left = c / 2 - straight / 2, right = c / 2 + straight / 2;
    if (s < straight)
        return {left + s, 0};
    s -= straight;
    if (s < arc) {
        const double a = -std::numbers::pi / 2 + s / rh;
        return {right + rh * std::cos(a), rh + rh * std::sin(a)};
    }
    s -= arc;
    if (s < straight)
        return {right - s, d};
    s -= straight;
    const double a = std::numbers::pi / 2 + s / rh;
    return {left + rh * std::cos(a), rh + rh * std::sin(a)};
}

} // namespace

void PillMaterial::draw(QPainter& painter, QSizeF size) const {
    const QRectF rect(QPointF(0, 0), size);
    if (rect.isEmpty())
        return;
    OffscreenLayer body(painter, rect);
    body.paint([&](QPainter& p) {
        // The order of the tests decides: galaxy wins over any outline, and `flat`, the surface
        // image and the layered body matter only when the outline has a marshmallow build.
        if (skin == PillColor::galaxy) {
            GalaxySurface{t, quietCenter, center, false}.draw(p, size);
        } else if (!outline.tavrin) {
            p.fillPath(PillOutline{}.path(rect), rgbaKeepingChannels({0.01, 0.01, 0.012}, 1));
        } else if (flat) {
            p.fillRect(rect, MarshmallowFlavors::flatRGB(flavor).color());
        } else if (const auto image = MarshmallowImages::surface(flavor, cooked)) {
            p.drawImage(rect.topLeft(),
                        fitted(*image, body.image().size(), body.image().devicePixelRatio()));
        } else {
            drawLayeredBody(p, rect, flavor);
        }
    });
    const QPainterPath shape = outline.path(rect);
    // The fills above may be plain rectangles; this mask gives the body its shape. A soft edge
    // comes from the cached blurred mask, a sharp one straight from the path.
    if (soften > 0) {
        body.maskWith(softMask(painter, rect, outline, soften));
    } else {
        body.maskWith(shape);
    }
    body.drawInto(painter);
    if (soften == 0) {
        // Stroked opaque and faded as a whole, as the voice light is.
        OffscreenLayer border(painter, rect);
        border.paint([&](QPainter& p) {
            // Inset by half the pen's width, so the 0.5 line lies from 0 to 0.5 inside the outline
            // and does not widen the body.
            p.strokePath(outline.inset(0.25).path(rect), borderPen(Qt::white, 0.5));
        });
        border.drawInto(painter, skin == PillColor::gold ? 0.3 : 0.12);
    }
}

const std::vector<GalaxyStar>& GalaxySurface::stars() {
    static const std::vector<GalaxyStar> list = [] {
        // The constant seed makes the field repeatable. Five numbers are drawn per star in this
        // order, so adding, removing or swapping a draw changes the whole sky.
        MarshmallowImages::Random r(2654435769ULL);
        std::vector<GalaxyStar> stars(110);
        for (auto& star : stars) {
            star.x = r.next();
            star.y = r.next();
            star.r = r.next() * 0.65 + 0.35;
            star.phase = r.next() * 6.28;
            star.rate = r.next() * 2.2 + 0.8;
        }
        return stars;
    }();
    return list;
}

// Paints back to front: background, nebulae, the dark quiet area, then the stars. Position and
// brightness are worked out from `t` directly, so frames may be skipped or drawn out of order.
void GalaxySurface::draw(QPainter& painter, QSizeF size) const {
    const double w = size.width(), h = size.height();
    // The top-left corner of the field in the canvas, negative when the pill is smaller: a 36 x 36
    // canvas gives (-122, -14). A growing pill thus uncovers more of the sky instead of stretching
    // it.
    const double l = w / 2 - fieldWidth / 2, m = h / 2 - fieldHeight / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    QLinearGradient background(l, m, l + fieldWidth, m + fieldHeight);
    background.setStops({{0, rgbaKeepingChannels({0.05, 0.02, 0.13}, 1)},
                         {0.5, rgbaKeepingChannels({0.03, 0.03, 0.1}, 1)},
                         {1, rgbaKeepingChannels({0.09, 0.03, 0.17}, 1)}});
    painter.fillRect(QRectF(0, 0, w, h), background);

    struct Nebula {
        RGB color;
        double cx, cy, phase;
    };
    static constexpr Nebula nebulae[] = {{{0.55, 0.2, 0.95}, 0.36, 0.55, 0},
                                         {{0.95, 0.3, 0.7}, 0.62, 0.35, 2.1},
                                         {{0.2, 0.4, 1.0}, 0.5, 0.75, 4.2}};
    for (const auto& n : nebulae) {
        // A slow drift of at most 16.8 points sideways and 12.8 up or down. The two rates differ,
        // so the path does not close after one swing.
        const double x = l + (n.cx + 0.06 * std::sin(0.21 * t + n.phase)) * fieldWidth;
        const double y = m + (n.cy + 0.2 * std::cos(0.17 * t + n.phase)) * fieldHeight;
        fillRadial(painter, {x, y}, 84, QRectF(x - 84, y - 50.4, 168, 100.8),
                   rgbaKeepingChannels(n.color, dense ? 0.7 : 0.42), true);
    }
    const QPointF q(w / 2 + center.x(), h / 2 + center.y());
    if (quiet > 0) {
        // The dark disc reaches 1.4 times the starless radius, so it fades out beyond the last
        // skipped star rather than ending with it.
        const double radius = 1.4 * quiet;
        fillRadial(painter, q, radius,
                   QRectF(q.x() - radius, q.y() - radius, 2 * radius, 2 * radius),
                   rgbaKeepingChannels({0, 0, 0}, 0.65), false);
    }
    // Dense mode draws the same star list three times. These shifts, in fractions of the field,
    // keep the copies from landing on one another.
    static constexpr QPointF denseOffsets[] = {{0, 0}, {0.37, 0.41}, {0.71, 0.13}};
    const int layers = dense ? 3 : 1;
    painter.setPen(Qt::NoPen);
    for (int layer = 0; layer < layers; ++layer) {
        const QPointF o = denseOffsets[layer];
        for (const auto& star : stars()) {
            // Larger stars drift faster: r = 1 moves 1.5 points a second. The wrap follows the
            // shift, so 0.9 + 0.37 at t = 0 gives 355.6 and lands at 75.6.
            const double px =
                l + std::fmod((o.x() + star.x) * fieldWidth + 1.5 * t * star.r, fieldWidth);
            const double py = m + std::fmod(o.y() + star.y, 1.0) * fieldHeight;
            // The two-point margin keeps stars that straddle the canvas edge. The negated form
            // skips a NaN position as well.
            if (!(px > -2 && px < w + 2 && py > -2 && py < h + 2))
                continue;
            if (quiet > 0 && std::hypot(px - q.x(), py - q.y()) < quiet)
                continue;
            // The negative half of the sine is held at the floor, so a star rests dim for half its
            // cycle and then swells to full.
            const double s = std::sin(star.phase + t * star.rate);
            const double opacity =
                dense ? (s >= 0 ? 0.5 + 0.5 * s : 0.5) : (s >= 0 ? 0.25 + 0.75 * s : 0.25);
            const double radius = dense ? star.r : 0.9 * star.r;
            painter.setBrush(rgbaKeepingChannels({1, 1, 1}, opacity));
            painter.drawEllipse(QPointF(px, py), radius, radius);
        }
    }
    painter.restore();
}

std::optional<SparkleBurst::Particle> SparkleBurst::particle(int i, QSizeF canvas) const {
    if (age >= 1.8)
        return std::nullopt;
    // Particles start in four groups 0.06 s apart. The last group starts at 0.18 s and has faded
    // after a further 1.4 s, before the cut at 1.8 s.
    const double own = age - 0.06 * (i % 4);
    if (own <= 0)
        return std::nullopt;
    const double c = size.width(), d = size.height();
    const double rh = d / 2, straight = std::max(c - d, 0.0);
    const double perimeter = 2 * std::numbers::pi * rh + 2 * straight;
    // The uneven term breaks up the regular spacing. The largest index, 27, adds nothing and 26
    // reaches 26.74, so the distance stays within one lap of 28 steps.
    const QPointF p = edgePoint(perimeter * (i + 0.37 * (i % 3)) / particles, c, d) +
                      QPointF((canvas.width() - c) / 2, (canvas.height() - d) / 2);
    const double dx = p.x() - canvas.width() / 2, dy = p.y() - canvas.height() / 2;
    // At least 1, so a point at the very centre does not divide by zero.
    const double length = std::max(std::hypot(dx, dy), 1.0);
    // Eases out towards 18 to 42 points, about half of it covered in the first 0.22 s.
    const double travel = (18 + 6 * (i % 5)) * (1 - std::exp(-3.2 * own));
    const double fade = std::max(1 - own / 1.4, 0.0);
    RGB color = PillPalette::sample(stops, std::atan2(dy, dx), 0);
    // Moves each channel 35 % of the way to white: 0.2 becomes 0.48.
    color = {color.r + (1 - color.r) * 0.35, color.g + (1 - color.g) * 0.35,
             color.b + (1 - color.b) * 0.35};
    return Particle{
        {p.x() + travel * dx / length, p.y() + travel * 0.8 * dy / length},
        fade * (2.2 + i % 3),
        fade,
        color,
    };
}

void SparkleBurst::draw(QPainter& painter, QSizeF canvas) const {
    if (age >= 1.8 || stops.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < particles; ++i) {
        const auto spark = particle(i, canvas);
        if (!spark)
            continue;
        const double x = spark->centre.x(), y = spark->centre.y(), arm = spark->arm;
        painter.setBrush(rgbaKeepingChannels(spark->color, spark->opacity));
        // Two thin ellipses crossed at right angles make the four points.
        painter.drawEllipse(QRectF(x - arm, y - 0.55, 2 * arm, 1.1));
        painter.drawEllipse(QRectF(x - 0.55, y - arm, 1.1, 2 * arm));
    }
    painter.restore();
}

void GlassVoiceLight::draw(QPainter& painter, QSizeF size, const QColor& foreground) const {
    const QRectF rect(QPointF(0, 0), size);
    if (rect.isEmpty())
        return;
    // Anything not above zero, NaN included, counts as silence.
    const double level = this->level > 0 ? std::min(this->level, 1.0) : 0;
    // Capped at 34, so band and blur stop growing on tall pills. At height 36 and level 0.5 both
    // come to 3.4, and the opacity to 0.32 for an opaque foreground.
    const double k = std::min(size.height(), 34.0);
    const double width = (0.05 + 0.1 * level) * k;
    QColor color = foreground;
    color.setAlphaF(1);
    const double opacity = std::clamp(foreground.alphaF() * (0.12 + 0.4 * level), 0.0, 1.0);
    const double blur = (0.06 + 0.08 * level) * k;
    if (!outline.tavrin) {
        // The plain capsule's light in closed form: the blurred band cut off at the outline.
        const QRectF capsule = rect.adjusted(outline.insetAmount, outline.insetAmount,
                                             -outline.insetAmount, -outline.insetAmount);
        if (capsule.isEmpty())
            return;
        OffscreenLayer light(painter, rect);
        const double pixel = 1 / light.image().devicePixelRatio();
        const auto profile = SoftCapsule::Profile<>::of(
            [&](double inside) {
                // Alpha is tabulated by depth inside the outline and then looked up per pixel,
                // which spares this path the stroke, the blur and the mask.
                return SoftCapsule::alpha255(opacity *
                                             SoftCapsule::band(inside, width, blur, pixel));
            },
            -pixel / 2, width + SoftCapsule::Detail::reach * blur, pixel);
        const QRgb rgb = color.rgb();
        SoftCapsule::fill(light, capsule, profile, [rgb](std::uint8_t alpha, int, int) {
            return SoftCapsule::premultiplied(rgb, alpha);
        });
        light.drawInto(painter);
        return;
    }
    // Stroked opaque and faded as a whole: Qt hands translucent strokes to other threads, which
    // costs more than the light itself.
    OffscreenLayer light(painter, rect);
    light.paint([&](QPainter& p) {
        p.strokePath(outline.inset(width / 2).path(rect), borderPen(color, width));
    });
    // Blur first, mask second: the blur spreads light across the outline, and the mask cuts off
    // what falls outside.
    light.blur(blur);
    light.maskWith(outline.path(rect));
    light.drawInto(painter, opacity);
}

/*
 * Paints beam layers on the CPU, one pixel at a time. drawLayers finds each layer's function by
 * name and passes it a loose argument list, which the function reads through Reader before it
 * builds its box, blobs and gradients. It then gives render a lambda that mixes the ink of a
 * single pixel; render runs it along the spans near the outline, stores premultiplied pixels in an
 * offscreen layer and composites that, blurred if asked. A function answers false when its
 * arguments do not fit, and true when there was simply nothing to show.
 */
#include "Beam/BeamShaders.h"

#include "Ui/FastAtan.h"
#include "Ui/OffscreenLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace BeamShaders {

namespace {

using Span = std::pair<double, double>;

// A premultiplied colour being mixed.
struct Ink {
    float r = 0, g = 0, b = 0, a = 0;

    // Lays a colour over what is already mixed, so the last call ends on top. The colour comes in
    // unmultiplied and the sum is premultiplied: white at 0.5 on nothing gives r = a = 0.5, and
    // black at 0.5 after it gives r = 0.25, a = 0.75.
    void under(float cr, float cg, float cb, float alpha) {
        r = r * (1 - alpha) + cr * alpha;
        g = g * (1 - alpha) + cg * alpha;
        b = b * (1 - alpha) + cb * alpha;
        a = a * (1 - alpha) + alpha;
    }
};

float clamp01(float v) {
    // NaN fails the first comparison and comes out as 0.
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// The layer's rectangle with rounded corners.
struct RoundedBox {
    double w, h, r;

    // The radius stops at half the shorter side, so a 100 x 20 box asked for 50 gets 10. Sizes
    // must not be negative, or the clamp's bounds would cross; both layer functions test drawable
    // before they build a box.
    RoundedBox(double width, double height, double radius)
        : w(width), h(height), r(std::clamp(radius, 0.0, std::min(width, height) / 2)) {}

    // Signed distance to the outline, negative inside.
    float distance(float x, float y) const {
        // Folds the point into one quadrant and measures from the centre of that corner's circle.
        // Both parts are positive only in the corner, where the distance is round; elsewhere the
        // nearer straight side decides. The centre of a 100 x 20 box with radius 10 gives qx =
        // -40, qy = 0 and so -10.
        const float qx = std::abs(x - float(w / 2)) - float(w / 2 - r);
        const float qy = std::abs(y - float(h / 2)) - float(h / 2 - r);
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - float(r);
    }

    // Where the outline inset by `inset` (negative: grown) crosses the line at height y.
    std::optional<Span> row(double y, double inset) const {
        const double x0 = inset, x1 = w - inset, y0 = inset, y1 = h - inset;
        if (y < y0 || y > y1 || x0 > x1)
            return std::nullopt;
        // The corner circles keep their centres as the outline is inset, so their radius shrinks
        // by the inset, down to square corners at 0.
        const double radius = std::max(r - inset, 0.0);
        double dy = 0;
        if (y < y0 + radius)
            dy = y0 + radius - y;
        else if (y > y1 - radius)
            dy = y - (y1 - radius);
        // How far the arc draws back from the side at this height: with radius 10 and dy 6 it is
        // 10 - 8 = 2.
        const double dx = radius - std::sqrt(std::max(radius * radius - dy * dy, 0.0));
        return Span{x0 + dx, x1 - dx};
    }

    // The pixels worth computing on a line: the ring `band` points wide inside the outline, or
    // the whole inside when `band` is none; a pixel more on every side for the antialiased edges.
    std::vector<Span> spans(double y, std::optional<double> band, double pixel) const {
        const auto outer = row(y, -pixel);
        if (!outer)
            return {};
        // The hole starts a pixel deeper than the band to leave room for its soft inner edge. Near
        // the top and bottom the line misses the inset outline, so there is no hole and the whole
        // width is computed.
        const auto hole = band ? row(y, *band + pixel) : std::nullopt;
        if (!hole || hole->first >= hole->second)
            return {*outer};
        return {{outer->first, hole->first}, {hole->second, outer->second}};
    }
};

struct Matrix {
    std::array<float, 9> m;

    // Expects a colour that is not premultiplied; the clamp keeps the result in 0 to 1, as Ink
    // needs.
    std::array<float, 3> apply(float r, float g, float b) const {
        return {clamp01(m[0] * r + m[1] * g + m[2] * b), clamp01(m[3] * r + m[4] * g + m[5] * b),
                clamp01(m[6] * r + m[7] * g + m[8] * b)};
    }
};

// Reads arguments by the function's signature; a mismatch leaves `ok` false.
class Reader {
public:
    // ok starts from the argument count and afterwards only ever turns false. A getter that fails
    // answers a neutral value, so a function can read its whole list and ask fits once.
    Reader(const Arguments& arguments, std::size_t count)
        : arguments(arguments), ok(arguments.size() == count) {}

    float scalar(std::size_t i) { return get<float>(i).value_or(0); }
    Float2 pair(std::size_t i) { return get<Float2>(i).value_or(Float2{0, 0}); }
    Color color(std::size_t i) { return get<Color>(i).value_or(Color{}); }
    // A float list whose length is a multiple of `group` (exactly `exact` when given).
    std::vector<float> list(std::size_t i, std::size_t group, std::size_t exact = 0) {
        auto value = get<std::vector<float>>(i).value_or(std::vector<float>{});
        // An empty list passes for any group size, unless an exact length is asked for.
        if (value.size() % group != 0 || (exact && value.size() != exact))
            ok = false;
        return value;
    }
    bool fits() const { return ok; }

private:
    template <typename T> std::optional<T> get(std::size_t i) {
        if (i >= arguments.size() || !std::holds_alternative<T>(arguments[i])) {
            ok = false;
            return std::nullopt;
        }
        return std::get<T>(arguments[i]);
    }

    const Arguments& arguments;
    bool ok;
};

Matrix matrixOf(const std::vector<float>& values) {
    Matrix m{};
    std::copy_n(values.begin(), 9, m.m.begin());
    return m;
}

bool drawable(double w, double h, float opacity) {
    // NaN fails these tests too.
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && opacity > 0;
}

// A blurred layer spreads its ink this far, in multiples of the blur radius.
constexpr double blurReach = 3;

// Blurs the ink of `layer` that lies in `ink` (its pixels) and composites it. Only the inked
// part with room for the spread is blurred: a beam's ink covers a small part of its frame.
void drawBlurred(QPainter& painter, OffscreenLayer& layer, const QRect& ink, double blur) {
    // The size of one pixel in points, which turns the ink's pixel rectangle into the painter's
    // units.
    const double pixel = 1 / layer.image().devicePixelRatio();
    const QRectF inked(layer.area().topLeft() + QPointF(ink.left(), ink.top()) * pixel,
                       QSizeF(ink.width(), ink.height()) * pixel);
    const double margin = blurReach * blur;
    OffscreenLayer spread(painter, inked.adjusted(-margin, -margin, margin, margin));
    {
        // Scoped so that this painter is finished with the image before the blur works on it.
        QPainter copy(&spread.image());
        copy.drawImage(layer.area().topLeft() - spread.area().topLeft(), layer.image());
    }
    spread.blur(blur);
    spread.drawInto(painter);
}

// Computes `shade(x, y, ink)` at the centre of every pixel of a layer at `origin` that lies in
// `region` and in the line's spans, blurs the layer and composites it.
template <typename Shade>
void render(QPainter& painter, QPointF origin, QRectF region, const RoundedBox& box,
            std::optional<double> band, double blur, Shade shade) {
    if (region.isEmpty())
        return;
    OffscreenLayer layer(painter, region.translated(origin));
    QImage& image = layer.image();
    const double ratio = image.devicePixelRatio();
    const double pixel = 1 / ratio;
    // Taken from the area the layer reports, so the pixel centres below are sampled where the
    // layer really lies.
    const QPointF offset = layer.area().topLeft() - origin;
    // The first pixel whose centre is at or past `from`: at ratio 2 and from 1.3, ceil(2.6 - 0.5)
    // = 3, with its centre at 1.75.
    const auto first = [&](double from, double at) {
        return std::max(0, int(std::ceil((from - at) * ratio - 0.5)));
    };
    // The mirror of first: the same 1.3 gives floor(2.1) = 2, with its centre at 1.25. Where no
    // centre lies between two ends, last falls below first and the loop does not run.
    const auto last = [&](double to, double at, int size) {
        return std::min(size - 1, int(std::floor((to - at) * ratio - 0.5)));
    };
    QRect inked;
    const int rowFrom = first(region.top(), offset.y());
    const int rowTo = last(region.bottom(), offset.y(), image.height());
    for (int j = rowFrom; j <= rowTo; ++j) {
        const double y = offset.y() + (j + 0.5) * pixel;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(j));
        for (const Span& span : box.spans(y, band, pixel)) {
            const int from = first(std::max(span.first, region.left()), offset.x());
            const int to = last(std::min(span.second, region.right()), offset.x(), image.width());
            int left = to + 1, right = from - 1;
            for (int i = from; i <= to; ++i) {
                Ink ink;
                shade(float(offset.x() + (i + 0.5) * pixel), float(y), ink);
                if (ink.a <= 0)
                    continue;
                // A premultiplied channel may not exceed its alpha, so the colours are capped by
                // the capped alpha. The added 0.5 rounds to the nearest step.
                const float a = std::min(ink.a, 1.0f);
                line[i] = qRgba(int(std::min(ink.r, a) * 255 + 0.5f),
                                int(std::min(ink.g, a) * 255 + 0.5f),
                                int(std::min(ink.b, a) * 255 + 0.5f), int(a * 255 + 0.5f));
                left = std::min(left, i);
                right = i;
            }
            if (left <= right)
                inked |= QRect(left, j, right - left + 1, 1);
        }
    }
    if (inked.isEmpty())
        return;
    if (blur > 0)
        drawBlurred(painter, layer, inked, blur);
    else
        layer.drawInto(painter);
}

// Coverage of the inside of the outline, over one pixel.
float inside(float d, float pixel) {
    // The edge is one pixel wide and centred on the outline: half covered at distance 0, full from
    // half a pixel inside, none from half a pixel outside.
    return clamp01(0.5f - d / pixel);
}

// Coverage of the ring `band` points wide inside the outline.
float inBand(float d, float band, float pixel) {
    // The second factor is the same soft edge at the ring's inner side, half covered at d = -band.
    return inside(d, pixel) * clamp01(0.5f + (d + band) / pixel);
}

float edgeFade(float d, float width) {
    // Falls from 1 at the outline to 0 at `width` inside; squaring steepens it, so halfway in
    // leaves 0.25. The width must be above 0, which both callers check.
    const float f = clamp01(1 + d / width);
    return f * f;
}

// ---- beamBlobLayer

struct Blob {
    float cx, cy, sx, sy; // centre and inverse half extents
    // The rectangle beyond which the blob has no ink, for skipping pixels cheaply.
    QRectF extent;
    std::array<float, 3> rgb;
    std::array<float, 4> at;    // stops: 0, two inner, last
    std::array<float, 4> alpha; // alphas at the stops; 0 at the last

    // `e` is the distance from the centre in half extents. The alpha runs straight between
    // neighbouring stops: from 1 at stop 0 to 0.4 at stop 0.5, e = 0.25 gives 0.7. Past the last
    // stop it is 0.
    float alphaAt(float e) const {
        for (int k = 0; k < 3; ++k) {
            if (e > at[k + 1])
                continue;
            const float span = at[k + 1] - at[k];
            // Two stops at one place make a jump to the later alpha; without this the division
            // would be by zero.
            if (span <= 0)
                return alpha[k + 1];
            return alpha[k] + (alpha[k + 1] - alpha[k]) * (e - at[k]) / span;
        }
        return 0;
    }
};

std::vector<Blob> blobsOf(const std::vector<float>& records, const Matrix& matrix) {
    std::vector<Blob> blobs;
    // A record is 14 floats: size, centre, colour, alpha at the centre, two inner stops each with
    // its alpha, the last stop, and a flag that swaps width and height.
    for (std::size_t i = 0; i + 14 <= records.size(); i += 14) {
        const float* f = &records[i];
        const bool side = f[13] == 1;
        const float w = side ? f[1] : f[0], h = side ? f[0] : f[1];
        const float reach = std::max(f[12], 0.0f);
        // The negated test also drops NaN, and the product is not finite if a size or centre
        // coordinate is not.
        if (!(w > 0 && h > 0 && reach > 0) || !std::isfinite(w * h * f[2] * f[3]))
            continue;
        Blob blob{f[2],
                  f[3],
                  2 / w,
                  2 / h,
                  {},
                  matrix.apply(f[4], f[5], f[6]),
                  {0, f[8], f[10], f[12]},
                  {f[7], f[9], f[11], 0}};
        // Half the size times the last stop on each side of the centre: a 40 x 20 blob that ends
        // at 0.5 has an extent of 20 x 10.
        blob.extent = QRectF(f[2] - w / 2 * reach, f[3] - h / 2 * reach, w * reach, h * reach);
        blobs.push_back(blob);
    }
    return blobs;
}

void layBlobs(const std::vector<Blob>& blobs, float x, float y, Ink& ink) {
    // Laid in list order, so a later blob covers an earlier one.
    for (const Blob& blob : blobs) {
        if (x < blob.extent.left() || x > blob.extent.right() || y < blob.extent.top() ||
            y > blob.extent.bottom())
            continue;
        const float dx = (x - blob.cx) * blob.sx, dy = (y - blob.cy) * blob.sy;
        const float alpha = clamp01(blob.alphaAt(std::sqrt(dx * dx + dy * dy)));
        if (alpha > 0)
            ink.under(blob.rgb[0], blob.rgb[1], blob.rgb[2], alpha);
    }
}

// An elliptical mask that is strongest at its centre and 0 from its edge outwards, with one bend
// in between.
struct Ellipse {
    float cx, cy, sx, sy, stop, value;

    static std::optional<Ellipse> of(const std::vector<float>& f) {
        // The seventh number switches the mask on. Without it, or with an empty size, there is no
        // ellipse and the caller leaves the cover unmasked.
        if (f[6] != 1 || !(f[2] > 0 && f[3] > 0))
            return std::nullopt;
        return Ellipse{f[0], f[1], 2 / f[2], 2 / f[3], f[4], f[5]};
    }
    // sx and sy are inverse half extents, so 1 / sx is half the width.
    QRectF extent() const { return {cx - 1 / sx, cy - 1 / sy, 2 / sx, 2 / sy}; }
    float at(float x, float y) const {
        const float dx = (x - cx) * sx, dy = (y - cy) * sy;
        const float e = std::sqrt(dx * dx + dy * dy);
        if (e >= 1)
            return 0;
        // Runs from 1 at the centre to `value` at `stop`, then to 0 at the edge: with stop 0.5 and
        // value 0.4, e = 0.25 gives 0.7 and e = 0.75 gives 0.2. A stop of 1 or more never reaches
        // the last line, where it would divide by zero.
        if (e <= stop)
            return stop > 0 ? 1 + (value - 1) * e / stop : value;
        return value * (1 - e) / (1 - stop);
    }
};

bool blobLayer(QPainter& painter, QPointF origin, const Arguments& arguments, double blur) {
    Reader read(arguments, 11);
    // Read only to check its type; the value is not used.
    read.pair(0);
    const Float2 size = read.pair(1);
    const float radius = read.scalar(2), borderWidth = read.scalar(3), kind = read.scalar(4);
    const float edgeMask = read.scalar(5), maskMode = read.scalar(6);
    const auto ellipse = read.list(7, 7, 7);
    const auto records = read.list(8, 14);
    const auto matrix = read.list(9, 9, 9);
    const float opacity = read.scalar(10);
    if (!read.fits())
        return false;
    // The arguments fit but nothing would show, so this counts as done, not as a mismatch.
    if (!drawable(size[0], size[1], opacity))
        return true;
    const RoundedBox box(size[0], size[1], radius);
    const std::vector<Blob> blobs = blobsOf(records, matrixOf(matrix));
    const bool masked = maskMode == 1;
    const auto mask = masked ? Ellipse::of(ellipse) : std::nullopt;
    const bool fill = kind == 1;
    // The edge fade applies only to a filled layer in mask mode 1.
    const bool edged = fill && masked && edgeMask > 0;
    QRectF region;
    // No ink can fall outside the blobs, so their union, cut to the box and the mask, bounds the
    // work. With no blobs it is empty and render returns at once.
    for (const Blob& blob : blobs)
        region |= blob.extent;
    region &= QRectF(0, 0, size[0], size[1]).adjusted(-1, -1, 1, 1);
    if (mask)
        region &= mask->extent();
    // Tells render how deep the ink can reach. The edge fade is 0 beyond edgeMask, so a faded fill
    // needs only that ring; a plain fill leaves the band unset and computes the whole inside.
    std::optional<double> band;
    if (!fill)
        band = borderWidth;
    else if (edged)
        band = edgeMask;
    // One device pixel in points, the width of the soft edges.
    const float pixel = float(1 / (painter.device() ? painter.device()->devicePixelRatioF() : 1));
    render(painter, origin, region, box, band, blur, [&](float x, float y, Ink& ink) {
        const float d = box.distance(x, y);
        float cover = fill ? inside(d, pixel) : inBand(d, borderWidth, pixel);
        if (edged)
            cover *= edgeFade(d, edgeMask);
        if (mask)
            cover *= mask->at(x, y);
        // Tested before the blobs are mixed, so a pixel without cover skips that work.
        if (cover <= 0)
            return;
        layBlobs(blobs, x, y, ink);
        const float k = cover * opacity;
        // Scales all four channels alike, which keeps the ink premultiplied.
        ink = {ink.r * k, ink.g * k, ink.b * k, ink.a * k};
    });
    return true;
}

// ---- beamRotateLayer

struct Stops {
    // Flat pairs of position and value, positions ascending.
    std::vector<float> pairs;

    // Holds the first value before the first position and the last value after the last, and runs
    // straight in between: 0 at 0.25 and 1 at 0.75 give 0.5 at u = 0.5. `empty` is the answer when
    // there are no stops.
    float at(float u, float empty) const {
        if (pairs.empty())
            return empty;
        if (u <= pairs[0])
            return pairs[1];
        for (std::size_t k = 2; k + 1 < pairs.size(); k += 2)
            if (u <= pairs[k]) {
                const float span = pairs[k] - pairs[k - 2];
                return span > 0 ? pairs[k - 1] +
                                      (pairs[k + 1] - pairs[k - 1]) * (u - pairs[k - 2]) / span
                                : pairs[k + 1];
            }
        return pairs[pairs.size() - 1];
    }
};

struct TurningBlob {
    float cx, cy, sx, sy;
    std::array<float, 3> rgb;
    float alpha;
};

bool rotateLayer(QPainter& painter, QPointF origin, const Arguments& arguments, double blur) {
    Reader read(arguments, 14);
    const Float2 size = read.pair(0);
    const float angle = read.scalar(1), radius = read.scalar(2), borderWidth = read.scalar(3);
    const float kind = read.scalar(4), edgeMask = read.scalar(5);
    const auto records = read.list(6, 8);
    const Stops bg{read.list(7, 2)};
    const float bgIsBlack = read.scalar(8);
    const Stops mask{read.list(9, 2)};
    const Matrix matrix = matrixOf(read.list(10, 9, 9));
    const float opacity = read.scalar(11);
    const Color shadow = read.color(12);
    const float shadowBlur = read.scalar(13);
    if (!read.fits())
        return false;
    if (!drawable(size[0], size[1], opacity))
        return true;
    const float w = size[0], h = size[1];
    const RoundedBox box(w, h, radius);
    std::vector<TurningBlob> blobs;
    // A record is 8 floats: size in points, centre as a fraction of the box, colour and alpha. A
    // blob without a positive size is dropped, as its inverse extents need one.
    for (std::size_t i = 0; i + 8 <= records.size(); i += 8) {
        const float* f = &records[i];
        if (f[0] > 0 && f[1] > 0)
            blobs.push_back(
                {f[2] * w, f[3] * h, 2 / f[0], 2 / f[1], matrix.apply(f[4], f[5], f[6]), f[7]});
    }
    const float tone = bgIsBlack == 1 ? 0.0f : 1.0f;
    const auto light = matrix.apply(tone, tone, tone);
    // The angle counts whole turns, so 0.25 is a quarter turn.
    const float turn = 2 * std::numbers::pi_v<float> * angle;
    const float c = std::cos(turn), s = std::sin(turn);
    const int shape = kind == 1 ? 1 : kind == 2 ? 2 : 0;
    // Each shape's cover is 0 beyond its band: the ring ends at the border's width, the fill at
    // its edge fade if it has one, and shape 2 at twice the border's width. These depths must
    // agree with the cover formulas below, or visible pixels would be skipped.
    std::optional<double> band = borderWidth;
    if (shape == 1)
        band = edgeMask > 0 ? std::optional<double>(edgeMask) : std::nullopt;
    else if (shape == 2)
        band = 2 * borderWidth;
    const float pixel = float(1 / (painter.device() ? painter.device()->devicePixelRatioF() : 1));
    const auto turning = [&](float x, float y, float beam, Ink& ink) {
        // The colours turn with the beam: the pixel is turned back onto the still box.
        const float nx = (x - w / 2) / w, ny = (y - h / 2) / h;
        // The turn is made in fractions of the box and scaled back, so the colours follow the
        // box's proportions. On a 200 x 100 box a quarter turn takes the right edge's middle to
        // the top edge's middle.
        const float bx = w / 2 + (nx * c + ny * s) * w, by = h / 2 + (ny * c - nx * s) * h;
        for (const TurningBlob& blob : blobs) {
            const float dx = (bx - blob.cx) * blob.sx, dy = (by - blob.cy) * blob.sy;
            // Compared as a square, so the root is taken only for pixels inside the ellipse.
            const float e = dx * dx + dy * dy;
            if (e >= 1)
                continue;
            const float f = 1 - std::sqrt(e);
            // A smooth step from 0 at the blob's edge to its full alpha at the centre; halfway
            // gives 0.5. The beam's strength at this angle scales it.
            const float alpha = clamp01(blob.alpha * f * f * (3 - 2 * f) * beam);
            if (alpha > 0)
                ink.under(blob.rgb[0], blob.rgb[1], blob.rgb[2], alpha);
        }
    };
    render(painter, origin, QRectF(0, 0, w, h).adjusted(-1, -1, 1, 1), box, band, blur,
           [&](float x, float y, Ink& ink) {
               float u = fastAtan2(y - h / 2, x - w / 2) / (2 * std::numbers::pi_v<float>)-angle;
               // Wraps into one turn counted from the beam's angle: -0.75 becomes 0.25.
               u -= std::floor(u);
               // Most of the outline lies outside the beam: nothing to mix there.
               const float beam = shape == 2 ? 0 : mask.at(u, 1);
               // Shape 1 takes no bg light and shape 2 no turning blobs; the plain ring takes
               // both.
               const float head = shape == 1 ? 0 : clamp01(bg.at(u, 0));
               // The shadow does not depend on the beam's angle, so it must keep a pixel past the
               // early return below.
               const bool shaded = shape == 1 && shadowBlur > 0 && shadow.a > 0;
               if (beam <= 0 && head <= 0 && !shaded)
                   return;
               const float d = box.distance(x, y);
               float cover = 0;
               if (shape == 0)
                   cover = inBand(d, borderWidth, pixel);
               else if (shape == 1)
                   cover = inside(d, pixel) * (edgeMask > 0 ? edgeFade(d, edgeMask) : 1);
               else
                   cover = inside(d, pixel) * clamp01(1 + d / (2 * borderWidth));
               if (cover <= 0)
                   return;
               // Mixed from the bottom up: shadow, turning blobs, then the bg light. The shadow is
               // strongest at the outline and fades to nothing shadowBlur points inside.
               if (shaded)
                   ink.under(shadow.r, shadow.g, shadow.b,
                             clamp01(shadow.a * (1 + d / shadowBlur)));
               if (beam > 0)
                   turning(x, y, beam, ink);
               if (head > 0)
                   ink.under(light[0], light[1], light[2], head);
               const float k = cover * opacity;
               ink = {ink.r * k, ink.g * k, ink.b * k, ink.a * k};
           });
    return true;
}

// BeamResources::available looks both functions up by these names, so a rename here must be
// matched there and wherever layers are made.
constexpr std::array<Function, 2> library{Function{"beamBlobLayer", blobLayer},
                                          Function{"beamRotateLayer", rotateLayer}};

} // namespace

const Function* lookup(const QString& name) {
    // The pointer is into a static table and stays valid for the life of the program; an unknown
    // name gives null.
    for (const Function& function : library)
        if (name == QLatin1StringView(function.name))
            return &function;
    return nullptr;
}

Arguments blobLayerArguments(QSizeF size, double radius, double borderWidth, double kind,
                             double edgeMaskPx, double maskMode, std::vector<float> ellipse,
                             std::vector<float> blobs, const std::array<float, 9>& matrix,
                             double opacity) {
    // The order is the index order blobLayer reads. The ellipse must hold 7 floats and the blobs a
    // multiple of 14, or blobLayer draws nothing.
    return {Float2{0, 0},     Float2{float(size.width()), float(size.height())},
            float(radius),    float(borderWidth),
            float(kind),      float(edgeMaskPx),
            float(maskMode),  std::move(ellipse),
            std::move(blobs), std::vector<float>(matrix.begin(), matrix.end()),
            float(opacity)};
}

void drawLayers(QPainter& painter, QPointF element, const std::vector<BeamLayer>& layers) {
    // Later layers are drawn over earlier ones, and a layer whose name is unknown is passed over.
    for (const BeamLayer& layer : layers)
        if (const Function* function = lookup(layer.function))
            function->draw(painter, element + layer.origin, layer.arguments, layer.blur);
}

} // namespace BeamShaders

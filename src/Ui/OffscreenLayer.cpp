#include "Ui/OffscreenLayer.h"

#include <QPaintDevice>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Widths of three boxes whose repeated average approximates a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
        (-4.0 * lower - 4);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// A premultiplied pixel spread into four 16-bit lanes, so one addition sums every channel; a
// lane holds the sum of up to 257 bytes, more than the widest box needs.
std::uint64_t lanes(std::uint32_t p) {
    const std::uint64_t v = p;
    return (v & 0xff) | (v & 0xff00) << 8 | (v & 0xff0000) << 16 | (v & 0xff000000) << 24;
}

// The pixel whose four channels are the four 16-bit lanes of `v`, each at most 255.
std::uint32_t unlanes(std::uint64_t v) {
    return std::uint32_t(v & 0xff) | std::uint32_t(v >> 8 & 0xff00) |
           std::uint32_t(v >> 16 & 0xff0000) | std::uint32_t(v >> 24 & 0xff000000);
}

// One running-sum box pass from `in` to `out` over `count` pixels in lanes, transparent beyond
// the ends.
void boxPass(const std::uint64_t* in, std::uint64_t* out, int count, int radius) {
    // Dividing by the box width as a fixed-point multiplication keeps the pass cheap.
    const std::uint64_t scale = (std::uint64_t(1) << 32) / std::uint64_t(2 * radius + 1);
    constexpr std::uint64_t half = std::uint64_t(1) << 31;
    auto average = [&](std::uint64_t sum, int lane) {
        return ((((sum >> (16 * lane)) & 0xffff) * scale + half) >> 32) << (16 * lane);
    };
    std::uint64_t sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += in[i];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count)
            sum += in[i + radius];
        out[i] = average(sum, 0) | average(sum, 1) | average(sum, 2) | average(sum, 3);
        if (i - radius >= 0)
            sum -= in[i - radius];
    }
}

// The box passes over `count` pixels spaced `stride` words apart. The line is blurred in a
// scratch copy with room on both sides for what each pass spreads past its ends, which the next
// pass must still see; cut off there, the ink near the ends would fade too much.
void blurLine(std::uint32_t* pixels, int count, int stride, const std::array<int, 3>& radii,
              std::vector<std::uint64_t>& line, std::vector<std::uint64_t>& spare) {
    const int pad = radii[0] + radii[1] + radii[2];
    const int padded = count + 2 * pad;
    std::fill(line.begin(), line.begin() + padded, 0);
    for (int i = 0; i < count; ++i)
        line[std::size_t(pad + i)] = lanes(pixels[i * stride]);
    for (int radius : radii) {
        if (radius <= 0)
            continue;
        boxPass(line.data(), spare.data(), padded, radius);
        std::swap(line, spare);
    }
    for (int i = 0; i < count; ++i)
        pixels[i * stride] = unlanes(line[std::size_t(pad + i)]);
}

// Lanes divided by 2^shift, rounded, back into a pixel.
template <int shift> inline std::uint32_t packed(std::uint64_t sum) {
    constexpr std::uint64_t round = 0x0001000100010001ULL << (shift - 1);
    const std::uint64_t v = ((sum + round) >> shift) & 0x00ff00ff00ff00ffULL;
    return (std::uint32_t(v) & 0xffu) | (std::uint32_t(v >> 8) & 0xff00u) |
           (std::uint32_t(v >> 16) & 0xff0000u) | (std::uint32_t(v >> 24) & 0xff000000u);
}

// The transparent border round a halved image: it takes what the blur spreads past the edge, so
// the doubling back has a neighbour on every side.
constexpr int border = 1;

// Each pixel of the result averages a 2 x 2 block; beyond the edge counts as transparent.
QImage halved(const QImage& image) {
    const int w = image.width(), h = image.height();
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    QImage half(hw + 2 * border, hh + 2 * border, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    for (int y = 0; y < hh; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(half.scanLine(y + border)) + border;
        const auto* a = reinterpret_cast<const std::uint32_t*>(image.constScanLine(2 * y));
        const auto* b = 2 * y + 1 < h
                            ? reinterpret_cast<const std::uint32_t*>(image.constScanLine(2 * y + 1))
                            : nullptr;
        for (int x = 0; x < hw; ++x) {
            std::uint64_t sum = lanes(a[2 * x]);
            if (2 * x + 1 < w)
                sum += lanes(a[2 * x + 1]);
            if (b) {
                sum += lanes(b[2 * x]);
                if (2 * x + 1 < w)
                    sum += lanes(b[2 * x + 1]);
            }
            out[x] = packed<2>(sum);
        }
    }
    return half;
}

// Bilinear doubling from a halved image with its border: each pixel mixes its four nearest
// half-resolution pixels 9:3:3:1.
void doubleInto(const QImage& half, QImage& image) {
    const int w = image.width(), h = image.height();
    // The nearer and the farther half-resolution line of a full-resolution one, border counted.
    const auto near = [](int i) {
        return i / 2 + border;
    };
    const auto far = [](int i) {
        return (i % 2 ? i / 2 + 1 : i / 2 - 1) + border;
    };
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        columns[std::size_t(x)] = {near(x), far(x)};
    auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(half.constScanLine(y));
    };
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* nearRow = row(near(y));
        const std::uint32_t* farRow = row(far(y));
        for (int x = 0; x < w; ++x) {
            const auto [nx, fx] = columns[std::size_t(x)];
            const std::uint64_t sum = 9 * lanes(nearRow[nx]) + 3 * lanes(nearRow[fx]) +
                                      3 * lanes(farRow[nx]) + lanes(farRow[fx]);
            out[x] = packed<4>(sum);
        }
    }
}

// The box passes at the image's own resolution.
void boxBlur(QImage& image, double sigma) {
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
    const std::array<int, 3> radii = boxRadii(sigma);
    if (radii[0] + radii[1] + radii[2] == 0)
        return; // too narrow to move a pixel
    const std::size_t room = std::size_t(std::max(w, h) + 2 * (radii[0] + radii[1] + radii[2]));
    std::vector<std::uint64_t> line(room), spare(room);
    // The passes of one direction run together: box blurs commute.
    for (int y = 0; y < h; ++y)
        blurLine(bits + y * stride, w, 1, radii, line, spare);
    for (int x = 0; x < w; ++x)
        blurLine(bits + x, h, stride, radii, line, spare);
}

} // namespace

void blurImage(QImage& image, double sigma) {
    if (!(sigma > 0.2) || image.isNull())
        return;
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    // A wide blur loses nothing at half the resolution and costs a quarter as much. Halved once
    // only: each halving pairs pixels from one side, which shifts an edge's far tail a little.
    if (sigma >= 2.5 && image.width() >= 8 && image.height() >= 8) {
        QImage half = halved(image);
        boxBlur(half, sigma / 2);
        doubleInto(half, image);
        return;
    }
    boxBlur(image, sigma);
}

double OffscreenLayer::ratioFor(const QPainter& target) {
    const double device = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    const double scale = std::hypot(target.transform().m11(), target.transform().m12());
    return std::max(device * (scale > 0 ? scale : 1.0), 1.0);
}

OffscreenLayer::OffscreenLayer(const QPainter& target, const QRectF& area)
    : OffscreenLayer(area, ratioFor(target)) {}

OffscreenLayer::OffscreenLayer(const QRectF& area, double wanted) {
    // Under a scaled-down painter the target may want less than a pixel per point, but neither a
    // painter on an image nor an image drawn untransformed scales below one: such a layer would
    // be painted too large for its pixels and cut at its right and bottom edges.
    const double ratio = std::max(wanted, 1.0);
    const QRectF aligned(std::floor(area.left() * ratio) / ratio,
                         std::floor(area.top() * ratio) / ratio, 0, 0);
    const int w = std::max(1, int(std::ceil((area.right() - aligned.left()) * ratio)));
    const int h = std::max(1, int(std::ceil((area.bottom() - aligned.top()) * ratio)));
    bounds = QRectF(aligned.topLeft(), QSizeF(w / ratio, h / ratio));
    pixels = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(ratio);
    pixels.fill(Qt::transparent);
}

void OffscreenLayer::paint(const std::function<void(QPainter&)>& draw) {
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.topLeft());
    draw(painter);
}

void OffscreenLayer::blur(double radius) {
    blurImage(pixels, radius * pixels.devicePixelRatio());
}

void OffscreenLayer::maskWith(const OffscreenLayer& mask) {
    QPainter painter(&pixels);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(mask.bounds.topLeft() - bounds.topLeft(), mask.pixels);
    // What the mask does not reach is outside it.
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), bounds.size()));
    QPainterPath inside;
    inside.addRect(mask.bounds.translated(-bounds.topLeft()));
    painter.fillPath(outside.subtracted(inside), Qt::transparent);
}

void OffscreenLayer::maskWith(const QPainterPath& path) {
    OffscreenLayer mask(bounds, pixels.devicePixelRatio());
    mask.paint([&](QPainter& painter) { painter.fillPath(path, Qt::black); });
    QPainter painter(&pixels);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(0, 0), mask.pixels);
}

void OffscreenLayer::drawInto(QPainter& target, double opacity,
                              QPainter::CompositionMode mode) const {
    if (opacity <= 0)
        return;
    target.save();
    target.setOpacity(target.opacity() * opacity);
    target.setCompositionMode(mode);
    drawPixels(target, bounds, pixels);
    target.restore();
}

void drawPixels(QPainter& target, const QRectF& rect, const QImage& pixels) {
    const double device = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    const QTransform& world = target.worldTransform();
    // Within a thousandth of a pixel over the whole picture, no row or column is picked twice or
    // skipped: such pixels are copied as they are, not blurred by an offset.
    const bool oneForOne = world.type() <= QTransform::TxScale &&
                           std::abs(rect.width() * world.m11() * device - pixels.width()) < 1e-3 &&
                           std::abs(rect.height() * world.m22() * device - pixels.height()) < 1e-3;
    target.save();
    target.setRenderHint(QPainter::SmoothPixmapTransform, !oneForOne);
    target.drawImage(rect, pixels);
    target.restore();
}

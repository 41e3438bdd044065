/*
 * Gives drawing code an offscreen image to paint, blur, mask and then composite. A layer covers an
 * area given in the target's coordinates; paint, blur and maskWith each change the pixels the
 * earlier calls left, so their order shows in the result, and drawInto puts them on the target
 * without changing the layer. The pixels are premultiplied and at device resolution.
 */
#include "Pill/PillLayer.h"

#include <QPaintDevice>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

double pixelRatio(const QPainter& target) {
    const double device = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    // Length of the transformed x unit vector, so rotation does not count: a doubling transform on
    // a device of ratio 1.5 gives 3.
    const double scale = std::hypot(target.transform().m11(), target.transform().m12());
    return device * (scale > 0 ? scale : 1.0);
}

// Widths of three boxes whose repeated average approximates a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int passes = 3;
    // The ideal width is lowered to an odd one, as a box needs a centre pixel; m tells how many
    // passes use it, the others being two wider. Sigma 2 gives ideal 4.12, lower 3, upper 5 and m
    // 1.5, rounded to 2: widths 3, 3, 5 and radii 1, 1, 2.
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

// One running-sum box pass over `count` pixels spaced `stride` words apart; transparent beyond
// the ends. `line` is scratch room for one line of pixels.
void boxLine(std::uint32_t* pixels, int count, int stride, int radius,
             std::vector<std::uint32_t>& line) {
    // Results go back into the same pixels, yet the window must still subtract the old values
    // after they are overwritten, hence the copy.
    for (int i = 0; i < count; ++i)
        line[i] = pixels[i * stride];
    const int width = 2 * radius + 1;
    std::uint32_t sum[4] = {0, 0, 0, 0};
    auto add = [&](std::uint32_t p, int sign) {
        for (int c = 0; c < 4; ++c)
            sum[c] += std::uint32_t(sign) * ((p >> (8 * c)) & 0xff);
    };
    for (int i = 0; i < std::min(radius, count); ++i)
        add(line[i], 1);
    for (int i = 0; i < count; ++i) {
        if (i + radius < count)
            add(line[i + radius], 1);
        std::uint32_t out = 0;
        // Dividing by the full width even at the ends counts the missing pixels as transparent.
        // Adding half the width rounds to nearest, and a window full of 255 still gives 255, so no
        // channel spills into the next.
        for (int c = 0; c < 4; ++c)
            out |= ((sum[c] + width / 2) / width) << (8 * c);
        pixels[i * stride] = out;
        if (i - radius >= 0)
            add(line[i - radius], -1);
    }
}

} // namespace

void blurImage(QImage& image, double sigma) {
    if (!(sigma > 0.2) || image.isNull())
        return;
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
    std::vector<std::uint32_t> line(std::max(w, h));
    for (int radius : boxRadii(sigma)) {
        // Radius 0 is a one-pixel box that would change nothing; sigma 1, for example, gives radii
        // 0, 0, 1.
        if (radius <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, w, 1, radius, line);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x, h, stride, radius, line);
    }
}

PillLayer::PillLayer(const QPainter& target, const QRectF& area)
    : PillLayer(area, pixelRatio(target)) {}

PillLayer::PillLayer(const QRectF& area, double ratio) {
    // The origin is floored to a whole device pixel and the far edges round up, so the bounds
    // cover the area. At ratio 2 a left edge of 10.3 becomes 10, and a right edge of 15.3 takes 11
    // pixels, or 5.5 points.
    const QRectF aligned(std::floor(area.left() * ratio) / ratio,
                         std::floor(area.top() * ratio) / ratio, 0, 0);
    const int w = std::max(1, int(std::ceil((area.right() - aligned.left()) * ratio)));
    const int h = std::max(1, int(std::ceil((area.bottom() - aligned.top()) * ratio)));
    bounds = QRectF(aligned.topLeft(), QSizeF(w / ratio, h / ratio));
    pixels = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(ratio);
    pixels.fill(Qt::transparent);
}

void PillLayer::paint(const std::function<void(QPainter&)>& draw) {
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.topLeft());
    draw(painter);
}

void PillLayer::blur(double radius) {
    // The radius is a sigma in points. Colour that spreads past the layer's bounds is lost, so the
    // area needs a margin for it.
    blurImage(pixels, radius * pixels.devicePixelRatio());
}

void PillLayer::maskWith(const PillLayer& mask) {
    QPainter painter(&pixels);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(mask.bounds.topLeft() - bounds.topLeft(), mask.pixels);
    // What the mask does not reach is outside it.
    QPainterPath outside;
    // drawImage touched just the mask's own rectangle. Under DestinationIn a transparent fill
    // multiplies by zero alpha, which clears the rest.
    outside.addRect(QRectF(QPointF(0, 0), bounds.size()));
    QPainterPath inside;
    inside.addRect(mask.bounds.translated(-bounds.topLeft()));
    painter.fillPath(outside.subtracted(inside), Qt::transparent);
}

void PillLayer::maskWith(const QPainterPath& path) {
    // The mask has the same bounds as this layer, so no uncovered rest is left to clear as in the
    // overload above.
    PillLayer mask(bounds, pixels.devicePixelRatio());
    mask.paint([&](QPainter& painter) { painter.fillPath(path, Qt::black); });
    QPainter painter(&pixels);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(0, 0), mask.pixels);
}

void PillLayer::drawInto(QPainter& target, double opacity, QPainter::CompositionMode mode) const {
    if (opacity <= 0)
        return;
    target.save();
    target.setOpacity(target.opacity() * opacity);
    target.setCompositionMode(mode);
    target.drawImage(bounds.topLeft(), pixels);
    target.restore();
}

#pragma once

#include "Ui/OffscreenLayer.h"

#include <QImage>
#include <QRectF>
#include <QRgb>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The plain capsule's soft shapes in closed form, from each pixel's distance to the outline: a
// blurred fill is the normal distribution's share below that distance, a blurred band the
// difference of two such shares. A pill whose size follows the voice changes with every frame,
// and painting, blurring and masking layers afresh for every frame cost more than the rest of
// the pill together.
namespace SoftCapsule {

namespace Detail {
inline constexpr double reach = 4; // standard deviations beyond which the share is 0 or 1
inline constexpr int steps = 1024;
const std::array<float, steps + 2>& shares();
} // namespace Detail

// The share of a normal distribution of standard deviation 1 below `x`.
inline double below(double x) {
    if (x <= -Detail::reach)
        return 0;
    if (x >= Detail::reach)
        return 1;
    const double at = (x + Detail::reach) * (Detail::steps / (2 * Detail::reach));
    const int i = int(at);
    const double f = at - i;
    static const auto& table = Detail::shares();
    return table[std::size_t(i)] + f * (table[std::size_t(i) + 1] - table[std::size_t(i)]);
}

// How much of a pixel `pixel` wide, `inside` in from the outline, lies within it.
inline double coverage(double inside, double pixel) {
    return std::clamp(inside / pixel + 0.5, 0.0, 1.0);
}

// A band along the inside of the outline, `width` deep and blurred by `sigma`, at `inside`; the
// outline cuts it off with an edge antialiased over `pixel`.
inline double band(double inside, double width, double sigma, double pixel) {
    const double blurred = sigma > 0 ? below((width - inside) / sigma) - below(-inside / sigma)
                                     : double(inside <= width);
    return blurred * coverage(inside, pixel);
}

// The signed distance from `point` to the outline of the capsule filling `rect`: negative
// inside, in the units of both.
double distance(const QRectF& rect, QPointF point);

// Shades as a function of the distance in from the outline, sampled every quarter pixel from
// `from` to `to` (in points); nearer the outside each is Value{} (nothing), deeper inside
// `deeper`.
template <class Value = std::uint8_t> struct Profile {
    double from = 0;
    double perPoint = 1; // samples per point
    std::vector<Value> values;
    Value deeper{};

    template <class Shade>
    static Profile of(Shade valueAt, double from, double to, double pixel, Value deeper = {}) {
        Profile made{from, 4 / pixel, {}, deeper};
        const int count = std::max(1, int(std::ceil((to - from) * made.perPoint)) + 1);
        made.values.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            made.values[std::size_t(i)] = valueAt(from + i / made.perPoint);
        return made;
    }
    Value at(double inside) const {
        const double index = (inside - from) * perPoint + 0.5;
        if (index < 0)
            return {};
        return index >= double(values.size()) ? deeper : values[std::size_t(index)];
    }
};

// An alpha of 0 to 255 for a share of 0 to 1.
inline std::uint8_t alpha255(double share) {
    return std::uint8_t(std::clamp(share, 0.0, 1.0) * 255 + 0.5);
}

// `colour` (opaque) at `alpha` (0...255), premultiplied.
inline QRgb premultiplied(QRgb colour, std::uint32_t alpha) {
    const auto scaled = [alpha](std::uint32_t v) {
        return (v * alpha * 257 + 32768) >> 16;
    };
    return (alpha << 24) | (scaled(qRed(colour)) << 16) | (scaled(qGreen(colour)) << 8) |
           scaled(qBlue(colour));
}

// Paints `layer` from the capsule `capsule` (both in the layer's target points): each pixel whose
// value in `profile` is something gets `colourAt(value, x, y)`, x and y its place in the image.
// Only the ring the profile spans is visited pixel by pixel; deeper in, the pixels get the
// profile's deeper value, or are left as they are when it is nothing.
template <class Value, class Colour>
void fill(OffscreenLayer& layer, const QRectF& capsule, const Profile<Value>& profile,
          Colour colourAt) {
    QImage& image = layer.image();
    const double ratio = image.devicePixelRatio();
    const QPointF origin = layer.area().topLeft();
    const bool wide = capsule.width() >= capsule.height();
    // The capsule's centre, the half length of its straight sides and its radius, in pixels.
    const double radius = std::min(capsule.width(), capsule.height()) / 2 * ratio;
    const double along = std::max(capsule.width(), capsule.height()) / 2 * ratio - radius;
    const double cx = (capsule.center().x() - origin.x()) * ratio - 0.5;
    const double cy = (capsule.center().y() - origin.y()) * ratio - 0.5;
    const double reachX = wide ? along : 0;
    const double reachY = wide ? 0 : along;
    const double pixel = 1 / ratio;
    // The radii, in pixels, of the ring the profile spans.
    const double outer = radius - profile.from * ratio;
    const double inner =
        radius - (profile.from + double(profile.values.size()) / profile.perPoint) * ratio;
    const bool leaveDeeper = profile.deeper == Value{};
    for (int y = 0; y < image.height(); ++y) {
        const double dy = std::max(std::abs(y - cy) - reachY, 0.0);
        if (dy >= outer)
            continue;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double outerX = reachX + std::sqrt(outer * outer - dy * dy);
        const double innerX = inner > dy ? reachX + std::sqrt(inner * inner - dy * dy) : -1;
        const int first = std::max(0, int(std::ceil(cx - outerX)));
        const int last = std::min(image.width() - 1, int(std::floor(cx + outerX)));
        // Along a wide capsule's straight sides the distance is the row's alone.
        const Value rowValue = profile.at((radius - dy) * pixel);
        for (int x = first; x <= last; ++x) {
            const double fromCentre = std::abs(x - cx);
            if (fromCentre < innerX) {
                if (leaveDeeper) {
                    x = std::max(x, int(std::floor(cx + innerX)));
                    continue;
                }
                row[x] = colourAt(profile.deeper, x, y);
                continue;
            }
            const double dx = std::max(fromCentre - reachX, 0.0);
            const Value value = dx == 0 && wide
                                    ? rowValue
                                    : profile.at((radius - std::sqrt(dx * dx + dy * dy)) * pixel);
            if (value != Value{})
                row[x] = colourAt(value, x, y);
        }
    }
}

} // namespace SoftCapsule

/*
 * Tabulates the normal distribution's shares once for below() to interpolate, and measures a
 * point's signed distance to a capsule's outline.
 */
#include "Pill/SoftCapsule.h"

namespace SoftCapsule {

const std::array<float, Detail::steps + 2>& Detail::shares() {
    // Entry i holds the share at -4 + 8 * i / 1024, so entry 512 is 0.5. The extra entry past 4
    // keeps below()'s read of i + 1 in range when x + reach rounds up to 8.
    static const std::array<float, steps + 2> table = [] {
        std::array<float, steps + 2> made{};
        for (int i = 0; i <= steps + 1; ++i) {
            const double x = -reach + 2 * reach * i / steps;
            made[std::size_t(i)] = float(0.5 * std::erfc(-x / std::sqrt(2.0)));
        }
        return made;
    }();
    return table;
}

double distance(const QRectF& rect, QPointF point) {
    const double radius = std::min(rect.width(), rect.height()) / 2;
    const QPointF centre = rect.center();
    // The segment between the centres of the two end circles.
    const double along = std::max(rect.width(), rect.height()) / 2 - radius;
    // In a 100 by 20 rect, radius is 10 and along 40: a point 45 right of the centre gets dx 5,
    // hence -5.
    double dx = point.x() - centre.x();
    double dy = point.y() - centre.y();
    if (rect.width() >= rect.height())
        dx = std::max(std::abs(dx) - along, 0.0);
    else
        dy = std::max(std::abs(dy) - along, 0.0);
    return std::sqrt(dx * dx + dy * dy) - radius;
}

} // namespace SoftCapsule

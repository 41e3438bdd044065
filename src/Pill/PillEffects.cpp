#include "Pill/PillEffects.h"

#include <algorithm>
#include <cmath>

namespace PillEffectsLayer {

double cellClearance(double dx, double dy, double halfSide, double width, double height) {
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

} // namespace PillEffectsLayer

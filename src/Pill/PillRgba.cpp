/*
 * Builds Qt colours from RGB doubles: rgba clamps the channels, then passes them to
 * rgbaKeepingChannels, which clamps the opacity for both.
 */
#include "Pill/PillRgba.h"

#include <algorithm>

QColor rgba(const RGB& color, double alpha) {
    return rgbaKeepingChannels({std::clamp(color.r, 0.0, 1.0), std::clamp(color.g, 0.0, 1.0),
                                std::clamp(color.b, 0.0, 1.0)},
                               alpha);
}

QColor rgbaKeepingChannels(const RGB& color, double alpha) {
    return QColor::fromRgbF(float(color.r), float(color.g), float(color.b),
                            float(std::clamp(alpha, 0.0, 1.0)));
}

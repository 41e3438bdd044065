/*
 * Compares colours by relative luminance and shifts an ink's lightness until it stands out from
 * the grounds it lies on. A see-through ink is first laid over each ground, so the colour compared
 * is the one that shows.
 */
#include "Ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

double luminance(const QColor& color) {
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

// Where black and white stand out equally: darker grounds take lighter inks.
constexpr double middleLuminance = 0.179;
// A little over 3 to 1, so that rounding and smoothing on screen never take it under.
constexpr double legibleContrast = 3.15;

} // namespace

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero and bounds the ratio: white on black gives 1.05 / 0.05
    // = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) {
        // Black at alpha 0.25 over white gives 0 * 0.25 + 1 * 0.75 = 0.75 in each channel.
        return float(t * a + b * (1 - a));
    };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

QColor legible(const QColor& ink, const QList<QColor>& grounds) {
    if (grounds.isEmpty())
        return ink;
    const auto weakest = [&](const QColor& probe) {
        double least = 21;
        for (const QColor& ground : grounds)
            least = std::min(least, contrast(over(probe, ground), ground));
        return least;
    };
    double groundLuminance = 0;
    for (const QColor& ground : grounds)
        groundLuminance += luminance(ground) / double(grounds.size());
    // Settled once from the mean of the grounds, so the steps below all go one way.
    const bool darken = groundLuminance > middleLuminance;
    QColor probe = ink;
    // Fifty steps of 0.02 span the whole lightness range, so the search ends even if a ground
    // stays under the ratio.
    for (int step = 0; step < 50 && weakest(probe) < legibleContrast; ++step) {
        float h, s, l, a;
        probe.getHslF(&h, &s, &l, &a);
        l = darken ? std::max(0.f, l - 0.02f) : std::min(1.f, l + 0.02f);
        probe = QColor::fromHslF(h, s, l, a);
    }
    return probe;
}

QList<QColor> legible(const QList<QColor>& inks, const QList<QColor>& grounds) {
    QList<QColor> made;
    for (const QColor& ink : inks)
        made << legible(ink, grounds);
    return made;
}

} // namespace Contrast

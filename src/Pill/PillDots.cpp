#include "Pill/PillDots.h"

#include <cmath>

namespace PillDots {

double ease(double x) {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    if (x < 0.5)
        return 4 * x * x * x;
    return 1 - std::pow(2 - 2 * x, 3) / 2;
}

double bloomScale(double p, double rho) {
    return 0.15 + 0.85 * ease((p - 0.2 * rho) / 0.8);
}

double lineFactor(double p, bool bloomIntro) {
    return bloomIntro ? ease(4 * (p - 0.75)) : p * p;
}

} // namespace PillDots

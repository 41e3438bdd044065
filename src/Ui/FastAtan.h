#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <numbers>

// atan2 within about 0.01 degrees, without the library call per pixel, worked in the precision
// of its arguments.
template <std::floating_point Real> Real fastAtan2(Real y, Real x) {
    const Real ax = std::abs(x), ay = std::abs(y);
    if (ax == 0 && ay == 0)
        return 0;
    const Real a = std::min(ax, ay) / std::max(ax, ay);
    const Real s = a * a;
    Real r = ((Real(-0.0464964749) * s + Real(0.15931422)) * s - Real(0.327622764)) * s * a + a;
    if (ay > ax)
        r = std::numbers::pi_v<Real> / 2 - r;
    if (x < 0)
        r = std::numbers::pi_v<Real> - r;
    return y < 0 ? -r : r;
}

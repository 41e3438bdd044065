/*
 * Computes beam values from time alone, with no state between calls. A time is folded into a
 * fraction of its cycle, the fraction is looked up between two keyframe rows, and the step between
 * them may be eased by a Bezier curve. lineFrameValues does this for each track of the line beam,
 * with cycles scaled from one duration.
 */
#include "Beam/BeamAnimation.h"

#include <cmath>

namespace BeamAnimation {

namespace {

// A cubic Bezier from (0, 0) to (1, 1) solved for x by a fixed twelve halvings, so every call
// costs the same and lands on the same midpoint.
double bezier(double x, double x1, double y1, double x2, double y2) {
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    auto along = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // The first test splits at x itself and the later ones at midpoints, which leaves t within
    // 1/4096 of the solution.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 12; ++i) {
        if (along(t, x1, x2) < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return along(t, y1, y2);
}

double phaseOf(double time, double cycle) {
    // Keeps the fraction of the cycle: 7 seconds in a cycle of 2 is 3.5 cycles, so phase 0.5.
    const double q = time / cycle;
    return q - std::trunc(q);
}

} // namespace

double cssEase(double x) {
    return bezier(x, 0.25, 0.1, 0.25, 1);
}

double cssEaseInOut(double x) {
    return bezier(x, 0.42, 0, 0.58, 1);
}

double sampleKeyframes(const BeamSpec::Rows& table, double phase, bool easeInOut) {
    std::vector<const std::vector<double>*> rows;
    for (const auto& row : table)
        if (row.size() >= 2)
            rows.push_back(&row);
    if (rows.empty())
        return 0;
    const double percent = phase * 100;
    if (percent <= (*rows.front())[0])
        return (*rows.front())[1];
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const auto& a = *rows[i];
        const auto& b = *rows[i + 1];
        // Rows must ascend by percent. Getting here means percent is above a[0], so the division
        // below cannot be by zero. Between rows [0, 10] and [50, 20], phase 0.25 gives u = 0.5
        // and, without easing, 15.
        if (percent <= b[0]) {
            double u = (percent - a[0]) / (b[0] - a[0]);
            if (easeInOut)
                u = cssEaseInOut(u);
            return a[1] + (b[1] - a[1]) * u;
        }
    }
    return (*rows.back())[1];
}

LineFrameValues lineFrameValues(const BeamSpec::KeyframeTables& tables, double time,
                                double duration) {
    const auto& scale = tables.durationScale;
    // Position and width share one phase, so they stay in step.
    const double travel = phaseOf(time, duration * scale.travel);
    return {sampleKeyframes(tables.travel.x, travel, false),
            sampleKeyframes(tables.travel.w, travel, false),
            sampleKeyframes(tables.breathe, phaseOf(time, duration * scale.breathe), true),
            sampleKeyframes(tables.spike, phaseOf(time, duration * scale.spike), true),
            sampleKeyframes(tables.spike2, phaseOf(time, duration * scale.spike2), true),
            sampleKeyframes(tables.edgeFade, phaseOf(time, duration * scale.edgeFade), false)};
}

} // namespace BeamAnimation

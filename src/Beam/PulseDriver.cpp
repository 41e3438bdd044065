/*
 * Turns a section's oscillators into a table with one value per property for time t, following a
 * raised cosine between two ends.
 */
#include "Beam/PulseDriver.h"

#include <cmath>
#include <numbers>

namespace PulseDriver {

std::map<QString, double> sample(const BeamSpec::PulseThemeSection& section, double t,
                                 double durationScale) {
    std::map<QString, double> table;
    for (const BeamSpec::Oscillator& o : section.oscillators) {
        const double period = durationScale * o.period;
        if (!(period > 0) || !std::isfinite(period)) {
            BeamSpec::reportFault(QStringLiteral("pulse oscillator %1 has no period").arg(o.prop));
            continue;
        }
        const double turn = 2 * std::numbers::pi * (t - durationScale * o.delay) / period;
        // At t equal to the scaled delay this gives a, half a period later b.
        table[o.prop] = o.a + (o.b - o.a) * (1 - std::cos(turn)) * 0.5;
    }
    return table;
}

} // namespace PulseDriver

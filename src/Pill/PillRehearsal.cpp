/*
 * Plays a scripted dictation: input wraps the elapsed seconds into the loop and takes its level
 * from voice.
 */
#include "Pill/PillRehearsal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace PillRehearsal {

double voice(double x) {
    const double u = std::fmod(x, 2.8);
    if (u >= 1.8)
        return 0.03;
    // The half-sine shapes the burst, |sin 9.5x| flickers the syllables, sin 2.3x swells.
    const double flicker = 0.45 * std::abs(std::sin(9.5 * x)) * (0.3 * std::sin(2.3 * x) + 0.7);
    // The product can reach 1 * (0.45 + 0.55) * 1.1 = 1.1, hence the cap.
    return std::min(std::sin(std::numbers::pi * u / 1.8) * (flicker + 0.55) * 1.1, 1.0);
}

PillInput input(double at, double start) {
    const double c = std::fmod(at - start, 7.0);
    PillInput in;
    in.presented = true;
    if (c < 4.4) {
        in.phase = AppState::Phase::listening;
        in.level = voice(c);
    } else {
        // 12 s after the start c is 5: thinking and shown. From 6.2 the pill is hidden, still in
        // this phase.
        in.phase = AppState::Phase::transcribing;
        in.presented = c < 6.2;
    }
    return in;
}

} // namespace PillRehearsal

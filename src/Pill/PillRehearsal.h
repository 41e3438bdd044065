#pragma once

#include "Pill/PillInput.h"

// A scripted dictation for a pill with no real dictation behind it: a 7-second loop of speaking,
// thinking and rest with a synthetic voice. Pure functions of time.
namespace PillRehearsal {

// The synthetic microphone level at `x` seconds: a 1.8 s spoken burst, then 1.0 s of near
// silence, every 2.8 s.
double voice(double x);

// What the pill shows at time `at` of a rehearsal that began at `start`, both seconds on the
// same clock.
PillInput input(double at, double start);

} // namespace PillRehearsal

#pragma once

#include "Beam/BeamSpec.h"

#include <QString>
#include <map>

// The pulse beam's oscillators.
namespace PulseDriver {

// Every oscillator of `section` at time t, its period and delay stretched by `durationScale`;
// a later oscillator of the same property replaces an earlier one. One whose stretched period is
// not above 0 has no value (logged once).
std::map<QString, double> sample(const BeamSpec::PulseThemeSection& section, double t,
                                 double durationScale);

} // namespace PulseDriver

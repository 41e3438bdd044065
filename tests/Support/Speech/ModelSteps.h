#pragma once

#include "Speech/Sim/SimSpeechModels.h"

// A progress report the simulated model store gives `after` seconds into a download.
inline Speech::Sim::SimSpeechModels::Step
report(double after, double fraction,
       Speech::SpeechModels::Phase phase = Speech::SpeechModels::Phase::downloading) {
    return {after, {fraction, phase}};
}

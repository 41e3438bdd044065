#pragma once

#include "Speech/Sim/SimSpeechModels.h"

// A progress report the simulated model store gives `after` seconds into a download.
inline Platform::Sim::SimSpeechModels::Step
report(double after, double fraction,
       Platform::SpeechModels::Phase phase = Platform::SpeechModels::Phase::downloading) {
    return {after, {fraction, phase}};
}

#pragma once

#include "Platform/CaptureAccess.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

struct PulseSnapshot;

// Linux asks no per-application question: access counts as granted when the default source is
// a microphone and can be opened for recording.
class TAVRIN_EXPORT PulseCaptureAccess : public CaptureAccess {
public:
    void requestAccess(std::function<void(bool granted)> done) override;

    // Whether the server's default source is one of its microphones. A server without one
    // falls back to the monitor of an output, which records what the speakers play, not a
    // voice.
    static bool defaultIsMicrophone(const PulseSnapshot& snapshot);
};

} // namespace Platform::Linux

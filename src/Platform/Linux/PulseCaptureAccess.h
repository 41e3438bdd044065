#pragma once

#include "Platform/CaptureAccess.h"

namespace Platform::Linux {

// Linux asks no per-application question: access counts as granted when the default source
// can be opened for recording.
class PulseCaptureAccess : public CaptureAccess {
public:
    void requestAccess(std::function<void(bool granted)> done) override;
};

} // namespace Platform::Linux

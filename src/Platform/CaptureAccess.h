#pragma once

#include <functional>
#include <memory>

namespace Platform {

// The capture-device access request for audio: the system's answer to whether this
// application may use the microphone (a prompt the first time, where the system has one).
class CaptureAccess {
public:
    virtual ~CaptureAccess() = default;
    // Hands the answer to `done`, on any thread.
    virtual void requestAccess(std::function<void(bool granted)> done) = 0;
};

CaptureAccess& captureAccess();
void setCaptureAccess(std::unique_ptr<CaptureAccess> replacement);

} // namespace Platform

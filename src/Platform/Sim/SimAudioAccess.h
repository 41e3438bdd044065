#pragma once

#include "Platform/CaptureAccess.h"
#include "Platform/Clamshell.h"

namespace Platform::Sim {

// A lid a test opens and closes; no lid until it says otherwise.
class SimClamshell : public Clamshell {
public:
    std::optional<bool> clamshellState() const override { return closed; }
    std::optional<bool> closed;
};

// The microphone-access answer a test chooses; granted until it says otherwise.
class SimCaptureAccess : public CaptureAccess {
public:
    void requestAccess(std::function<void(bool granted)> done) override {
        ++requests;
        done(granted);
    }
    bool granted = true;
    int requests = 0;
};

} // namespace Platform::Sim

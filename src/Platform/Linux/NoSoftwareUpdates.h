#pragma once

#include "Platform/SoftwareUpdates.h"

namespace Platform::Linux {

// A Linux install is updated by the distribution's package manager: there is no update
// framework, so nothing is ever found or offered.
class NoSoftwareUpdates : public SoftwareUpdates {
public:
    bool present() const override { return false; }
    void makeController(Delegate*, bool) override {}
    void checkForUpdates() override {}
};

} // namespace Platform::Linux

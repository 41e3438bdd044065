#pragma once

#include "Platform/SoftwareUpdates.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// A Linux install is updated by the distribution's package manager: there is no update
// framework, so nothing is ever found or offered.
class TAVRIN_EXPORT NoSoftwareUpdates : public SoftwareUpdates {
public:
    bool present() const override { return false; }
    void makeController(Delegate*, bool) override {}
    void checkForUpdates() override {}
};

} // namespace Platform::Linux

#pragma once

#include "Platform/Accessibility.h"

namespace Platform::Linux {

// Accessibility through AT-SPI2.
class AtspiAccessibility : public Accessibility {
public:
    AtspiAccessibility();

    bool isProcessTrusted() override;
    AXElementRef systemWide() override;
    AXElementRef application(pid_t pid) override;

private:
    bool busAnswers = false;
};

} // namespace Platform::Linux

#pragma once

#include "Platform/InputIdle.h"
#include "Runtime/Scheduler.h"

#include <limits>

namespace Platform::Sim {

// Input on the simulated clock: a test calls `input` where the user (or a posted key) touches
// the keyboard or mouse.
class SimInputIdle : public InputIdle {
public:
    double lastEvent = -std::numeric_limits<double>::infinity();

    void input() { lastEvent = Runtime::scheduler().now(); }
    double secondsSinceLastEvent() override { return Runtime::scheduler().now() - lastEvent; }
};

} // namespace Platform::Sim

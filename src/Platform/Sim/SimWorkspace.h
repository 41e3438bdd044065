#pragma once

#include "Platform/Workspace.h"

namespace Platform::Sim {

class SimWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmost;

    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
};

} // namespace Platform::Sim

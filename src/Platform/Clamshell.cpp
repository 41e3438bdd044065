#include "Platform/Clamshell.h"

#include "Platform/Backend.h"
#include "Platform/Linux/LogindClamshell.h"
#include "Platform/Sim/SimAudioAccess.h"

namespace Platform {

namespace {
ServiceSlot<Clamshell>& slot() {
    return backendSlot<Clamshell, Sim::SimClamshell, Linux::LogindClamshell>();
}
} // namespace

Clamshell& clamshell() {
    return slot().get();
}

void setClamshell(std::unique_ptr<Clamshell> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform

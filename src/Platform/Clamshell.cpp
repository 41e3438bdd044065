#include "Platform/Clamshell.h"

#include "Runtime/Backend.h"

namespace Platform {

template <> std::unique_ptr<Clamshell> makeService();

namespace {
ServiceSlot<Clamshell>& slot() {
    return backendSlot<Clamshell>();
}
} // namespace

Clamshell& clamshell() {
    return slot().get();
}

void setClamshell(std::unique_ptr<Clamshell> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform

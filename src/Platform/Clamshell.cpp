/*
 * Serves the lid-state reader from one static slot; a reference from clamshell() should not be
 * kept across setClamshell, which replaces the instance.
 */
#include "Platform/Clamshell.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Clamshell>& slot() {
    static Runtime::ServiceSlot<Clamshell> instance;
    return instance;
}

const bool needed = Runtime::needService<Clamshell>("Clamshell");
} // namespace

Clamshell& clamshell() {
    return slot().get();
}

void setClamshell(std::unique_ptr<Clamshell> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform

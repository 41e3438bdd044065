/*
 * Keeps the login-item service in one shared slot, which setLoginItems fills and loginItems reads.
 */
#include "Platform/LoginItems.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
// Built on first use, so static initialisation order doesn't matter.
Runtime::ServiceSlot<LoginItems>& slot() {
    static Runtime::ServiceSlot<LoginItems> instance;
    return instance;
}

const bool needed = Runtime::needService<LoginItems>("LoginItems");
} // namespace

LoginItems& loginItems() {
    return slot().get();
}

void setLoginItems(std::unique_ptr<LoginItems> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform

/*
 * Holds the Application service in one slot, read by application() and replaced by
 * setApplication().
 */
#include "Platform/Application.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Application>& slot() {
    static Runtime::ServiceSlot<Application> instance;
    return instance;
}

// Initialised with the program's statics, so the call needs no caller.
const bool needed = Runtime::needService<Application>("Application");
} // namespace

Application& application() {
    return slot().get();
}

void setApplication(std::unique_ptr<Application> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform

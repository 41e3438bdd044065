/*
 * Shares one BackendCalls table across the process through a static slot, with a getter but no
 * setter.
 */
#include "Platform/BackendCalls.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<BackendCalls>& slot() {
    static Runtime::ServiceSlot<BackendCalls> instance;
    return instance;
}

const bool needed = Runtime::needService<BackendCalls>("BackendCalls");
} // namespace

BackendCalls& backendCalls() {
    return slot().get();
}

} // namespace Platform

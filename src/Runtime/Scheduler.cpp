#include "Runtime/Scheduler.h"

#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"

namespace Runtime {

namespace {
ServiceSlot<Scheduler>& slot() {
    // Real time in every backend: the simulated desktop still runs on the wall clock when the
    // application runs; tests install a virtual scheduler.
    static ServiceSlot<Scheduler> instance(
        []() -> std::unique_ptr<Scheduler> { return std::make_unique<RealScheduler>(); });
    return instance;
}
} // namespace

Scheduler& scheduler() {
    return slot().get();
}

void setScheduler(std::unique_ptr<Scheduler> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Runtime

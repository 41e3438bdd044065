#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>

namespace Runtime {

// Every timed behaviour reads this clock and schedules here, so tests can run it virtually.
// Callbacks run on the main thread.
class Scheduler {
public:
    using TimerId = std::uint64_t;
    virtual ~Scheduler() = default;

    // Seconds on a monotonic clock with an arbitrary origin.
    virtual double now() const = 0;
    // The wall-clock date and time.
    virtual QDateTime date() const = 0;
    // Runs `work` on the main thread after `seconds` (at once when not positive, but never
    // inside this call).
    virtual TimerId after(double seconds, std::function<void()> work) = 0;
    // A timer not yet run never runs; unknown or finished ids are ignored.
    virtual void cancel(TimerId timer) = 0;
    // Runs `work` on the main thread soon; callable from any thread.
    virtual void post(std::function<void()> work) = 0;
};

Scheduler& scheduler();
void setScheduler(std::unique_ptr<Scheduler> replacement);

} // namespace Runtime

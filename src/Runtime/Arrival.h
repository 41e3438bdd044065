#pragma once

#include "Runtime/DispatchQueue.h"
#include "Runtime/Scheduler.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A value made on a worker queue while the main thread goes on, and awaited there once: at once
// when it has come; otherwise until it comes or, where a bound is given, the bound has passed.
template <class T> class Arrival {
public:
    // Makes the value with `work` on `queue`; it arrives on the main thread.
    static std::shared_ptr<Arrival> from(Runtime::DispatchQueue& queue, std::function<T()> work) {
        auto arrival = std::make_shared<Arrival>();
        queue.async([arrival, work = std::move(work)] {
            Runtime::scheduler().post(
                [arrival, value = work()]() mutable { arrival->arrive(std::move(value)); });
        });
        return arrival;
    }

    // Suspends until the value is there or `bound` seconds have passed; answers the value, or
    // none when the bound came first.
    class Wait {
    public:
        explicit Wait(std::shared_ptr<Arrival> arrival, std::optional<double> bound = std::nullopt)
            : arrival(std::move(arrival)), bound(bound) {}
        bool await_ready() const { return arrival->value.has_value(); }
        void await_suspend(std::coroutine_handle<> awaiting) {
            arrival->waiter = awaiting;
            if (bound)
                arrival->timer = Runtime::scheduler().after(*bound, [held = arrival] {
                    held->timer.reset();
                    if (held->waiter)
                        std::exchange(held->waiter, {}).resume();
                });
        }
        std::optional<T> await_resume() const { return arrival->value; }

    private:
        std::shared_ptr<Arrival> arrival;
        std::optional<double> bound;
    };

private:
    void arrive(T made) {
        value = std::move(made);
        if (timer)
            Runtime::scheduler().cancel(*std::exchange(timer, std::nullopt));
        if (waiter)
            std::exchange(waiter, {}).resume();
    }

    std::optional<T> value;
    std::coroutine_handle<> waiter;
    std::optional<Runtime::Scheduler::TimerId> timer;
};

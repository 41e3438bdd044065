#pragma once

#include "Runtime/Task.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// What withTimeout throws when the limit passes before the operation ends.
struct TimeoutError : std::exception {
    const char* what() const noexcept override { return "timed out"; }
};

namespace TimeoutDetail {

template <class T> struct Race {
    std::stop_source operationStop;
    std::stop_source sleeperStop;
    std::optional<Outcome<T>> first;
    int running = 2;
    std::coroutine_handle<> waiter;

    void finish(Outcome<T> outcome, std::stop_source& loser) {
        if (!first) {
            first = std::move(outcome);
            loser.request_stop();
        }
        if (--running == 0 && waiter)
            std::exchange(waiter, {}).resume();
    }
};

// Suspends until both children of the race have ended.
template <class T> struct BothEnded {
    explicit BothEnded(std::shared_ptr<Race<T>> race) : race(std::move(race)) {}
    std::shared_ptr<Race<T>> race;
    bool await_ready() const noexcept { return race->running == 0; }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { race->waiter = awaiting; }
    void await_resume() const noexcept {}
};

inline Task<void> sleeper(double seconds, std::stop_token stop) {
    co_await Sleep(seconds, std::move(stop));
    throw TimeoutError();
}

} // namespace TimeoutDetail

// Runs `operation` against a sleep of `seconds` on the monotonic clock. The first to finish
// decides: the operation's value or error, or TimeoutError. The other is asked to stop, and the
// call returns only after it has ended too. Stopping `callerStop` stops both.
template <class T>
Task<T> withTimeout(double seconds, std::function<Task<T>(std::stop_token)> operation,
                    std::stop_token callerStop = {}) {
    using namespace TimeoutDetail;
    auto race = std::make_shared<Race<T>>();
    std::stop_callback linkCaller(callerStop, [race] {
        race->operationStop.request_stop();
        race->sleeperStop.request_stop();
    });
    spawn(operation(race->operationStop.get_token()),
          [race](Outcome<T> outcome) { race->finish(std::move(outcome), race->sleeperStop); });
    spawn(sleeper(seconds, race->sleeperStop.get_token()), [race](Outcome<void> outcome) {
        race->finish(Outcome<T>::failure(outcome.error()), race->operationStop);
    });
    co_await BothEnded<T>(race);
    if constexpr (std::is_void_v<T>)
        race->first->take();
    else
        co_return race->first->take();
}

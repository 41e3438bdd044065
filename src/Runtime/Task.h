#pragma once

#include "Runtime/Scheduler.h"

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

// Asynchronous sequences as C++20 coroutines. A Task is lazy: it starts when awaited or spawned,
// and every resumption happens on the main thread (work on other threads hands its result back
// through the scheduler). Sleeps go through Runtime::scheduler(), so a virtual clock drives
// them in tests.
//
// GCC 12 destroys a brace-initialised aggregate awaited as a temporary (`co_await Foo{...}`)
// twice; awaiters here have constructors and are awaited as `co_await Foo(...)`.

// Thrown into a sleep whose stop token was triggered.
struct CancellationError : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// The result of a finished task: its value or its exception.
template <class T> class Outcome {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    static Outcome success(Value value) { return Outcome(std::move(value)); }
    static Outcome failure(std::exception_ptr error) { return Outcome(std::move(error)); }

    bool succeeded() const { return state.index() == 0; }
    std::exception_ptr error() const { return succeeded() ? nullptr : std::get<1>(state); }
    // The value, or the exception rethrown.
    Value take() {
        if (!succeeded())
            std::rethrow_exception(std::get<1>(state));
        return std::move(std::get<0>(state));
    }

private:
    explicit Outcome(Value value) : state(std::in_place_index<0>, std::move(value)) {}
    explicit Outcome(std::exception_ptr error) : state(std::in_place_index<1>, std::move(error)) {}
    std::variant<Value, std::exception_ptr> state;
};

template <class T> class [[nodiscard]] Task;

namespace TaskDetail {

template <class T> struct PromiseBase {
    std::optional<Outcome<T>> outcome;
    std::coroutine_handle<> continuation;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { outcome = Outcome<T>::failure(std::current_exception()); }
};

template <class T> struct Promise : PromiseBase<T> {
    Task<T> get_return_object();
    template <class U> void return_value(U&& value) {
        this->outcome = Outcome<T>::success(T(std::forward<U>(value)));
    }
};

template <> struct Promise<void> : PromiseBase<void> {
    Task<void> get_return_object();
    void return_void() { this->outcome = Outcome<void>::success({}); }
};

} // namespace TaskDetail

template <class T> class [[nodiscard]] Task {
public:
    using promise_type = TaskDetail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit Task(Handle handle) : handle(handle) {}
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle)
                handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle)
            handle.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        handle.promise().continuation = awaiting;
        return handle;
    }
    auto await_resume() {
        if constexpr (std::is_void_v<T>)
            handle.promise().outcome->take();
        else
            return handle.promise().outcome->take();
    }

private:
    Handle handle;
};

template <class T> Task<T> TaskDetail::Promise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> TaskDetail::Promise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

namespace TaskDetail {

// An eager coroutine that owns itself: it frees its frame when it ends.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

template <class T, class Done> Detached runDetached(Task<T> task, Done done) {
    std::optional<Outcome<T>> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome = Outcome<T>::success({});
        } else {
            outcome = Outcome<T>::success(co_await task);
        }
    } catch (...) {
        outcome = Outcome<T>::failure(std::current_exception());
    }
    done(std::move(*outcome));
}

} // namespace TaskDetail

// Starts a task now and hands its outcome to `done` on the main thread when it ends.
template <class T, class Done> void spawn(Task<T> task, Done done) {
    TaskDetail::runDetached(std::move(task), std::move(done));
}

// Starts a task whose outcome nobody waits for.
template <class T> void spawn(Task<T> task) {
    spawn(std::move(task), [](Outcome<T>) {});
}

// Suspends the caller until `begin`, handed the caller's continuation, resumes it (from a
// worker's answer or a race's first finisher, through the scheduler).
class Handover {
public:
    explicit Handover(std::function<void(std::coroutine_handle<>)> begin)
        : begin(std::move(begin)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) { begin(caller); }
    void await_resume() const noexcept {}

private:
    std::function<void(std::coroutine_handle<>)> begin;
};

// Suspends for `seconds` on the scheduler's monotonic clock. Throws CancellationError at once
// when `stop` is triggered before or during the sleep.
class Sleep {
public:
    Sleep(double seconds, std::stop_token stop) : seconds(seconds), stop(std::move(stop)) {}
    Sleep(const Sleep&) = delete;
    Sleep& operator=(const Sleep&) = delete;

    bool await_ready() const { return stop.stop_requested(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
        auto& clock = Runtime::scheduler();
        timer = clock.after(seconds, [this, awaiting] {
            if (!resumed.exchange(true))
                awaiting.resume();
        });
        onStop.emplace(stop, std::function<void()>([this, awaiting] {
                           if (resumed.exchange(true))
                               return;
                           cancelled = true;
                           auto& clock = Runtime::scheduler();
                           clock.cancel(timer);
                           clock.post([awaiting] { awaiting.resume(); });
                       }));
    }
    void await_resume() {
        if (cancelled || (!timer && stop.stop_requested()))
            throw CancellationError();
    }

private:
    double seconds;
    std::stop_token stop;
    Runtime::Scheduler::TimerId timer = 0;
    std::atomic<bool> resumed = false;
    bool cancelled = false;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

inline Task<void> sleepFor(double seconds, std::stop_token stop = {}) {
    co_await Sleep(seconds, std::move(stop));
}

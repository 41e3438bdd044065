#pragma once

#include "Runtime/DispatchQueue.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Task.h"

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// Runs blocking work (a recogniser, a voice program, audio files) on `queue` and resumes the
// caller on the main thread with its result or its exception, so the event loop keeps turning.
template <class T> Task<T> onQueue(Runtime::DispatchQueue& queue, std::function<T()> work) {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> result;
    std::exception_ptr failure;
    Handover done([&](std::coroutine_handle<> caller) {
        queue.async([&result, &failure, &work, caller] {
            try {
                if constexpr (std::is_void_v<T>) {
                    work();
                    result = true;
                } else {
                    result = work();
                }
            } catch (...) {
                failure = std::current_exception();
            }
            Runtime::scheduler().post([caller] { caller.resume(); });
        });
    });
    co_await done;
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}

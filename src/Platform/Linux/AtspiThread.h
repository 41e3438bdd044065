#pragma once

#include "Runtime/Visibility.h"

#include <functional>
#include <memory>
#include <optional>

// libatspi and the D-Bus connections it keeps are not thread-safe, and the library dispatches
// their messages from GLib's default main context wherever that context is run. So one thread
// owns the library: it runs the default main context, every call into the library is a job run
// there, and callers on other threads wait for their job. Linux only.
namespace Platform::Linux::AtspiThread {

// Keeps the application's own event loop off GLib's default main context, so that only this
// thread dispatches the library's messages. Call before the application object is made.
TAVRIN_EXPORT void claimMainContext();

// Whether the calling thread is the library's own.
bool isCurrent();

// Runs `job` on the library's thread and waits for it: at most `startLimit` seconds for it to
// start (the thread is held up by another caller's job) and `finishLimit` more for it to end. A
// job that could not start in time never runs; one that did not end in time is abandoned: the
// caller goes on without it while it runs to its end on the library's thread, so it owns what it
// touches. Answers whether the job ended in time.
bool run(std::function<void()> job, double startLimit, double finishLimit);

// `job`'s answer, run as `run` runs it; nothing when it did not end in time.
template <class Answer>
std::optional<Answer> call(std::function<Answer()> job, double startLimit, double finishLimit) {
    auto answer = std::make_shared<std::optional<Answer>>();
    if (!run([answer, job = std::move(job)] { *answer = job(); }, startLimit, finishLimit))
        return std::nullopt;
    return std::move(*answer);
}

// Runs `job` on the library's thread without waiting: releasing the library's objects, work no
// caller waits for.
void post(std::function<void()> job);

} // namespace Platform::Linux::AtspiThread

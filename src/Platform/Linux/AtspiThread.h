#pragma once

#include <functional>

// libatspi and the D-Bus connections it keeps are not thread-safe, and the library dispatches
// their messages from GLib's default main context wherever that context is run. So one thread
// owns the library: it runs the default main context, every call into the library is a job run
// there, and callers on other threads wait for their job. Linux only.
namespace Platform::Linux::AtspiThread {

// Keeps the application's own event loop off GLib's default main context, so that only this
// thread dispatches the library's messages. Call before the application object is made.
void claimMainContext();

// Whether the calling thread is the library's own.
bool isCurrent();

// Runs `job` on the library's thread and waits for it. When the job could not start within
// `startLimit` seconds (the thread is held up by another caller's call to a busy application)
// it never runs and false is answered; a job that has started is always waited for, since its
// own calls end at their messaging time-outs.
bool run(const std::function<void()>& job, double startLimit);

// Runs `job` on the library's thread without waiting: releasing the library's objects.
void post(std::function<void()> job);

} // namespace Platform::Linux::AtspiThread

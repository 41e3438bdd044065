#pragma once

#include <functional>

// The ends of the process that are no quit of the application's own: a library that calls exit()
// while the event loop runs (Qt does when its connection to the X server breaks), or one that
// would (Xlib's handler of a broken connection, which ends the process through `now`).
namespace Runtime::ProcessEnd {

// From now until `lift()`, such an end on the thread that called this first runs `release`,
// which gives back what is the user's and needs no display, and then ends the process with the
// status it was given, without unloading the libraries under threads that still run on them. An
// end on another thread leaves them as they are for the next start to repair.
void guard(std::function<void()> release);
void lift();

// Ends the process with `status` at once, as exit() ends it while guarded: the release first,
// where one is due, and standard output and error written out.
[[noreturn]] void now(int status);

} // namespace Runtime::ProcessEnd

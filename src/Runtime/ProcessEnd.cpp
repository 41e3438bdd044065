#include "Runtime/ProcessEnd.h"

#include <cstdio>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>
#include <utility>

namespace Runtime::ProcessEnd {

namespace {

struct Guarded {
    std::function<void()> release;
    pthread_t thread{};
    bool armed = false;
};

// Never destroyed: it is read among the destructors of the process's end.
Guarded& guarded() {
    static auto* state = new Guarded;
    return *state;
}

void releaseOnce() {
    auto& state = guarded();
    if (!state.armed || !pthread_equal(pthread_self(), state.thread))
        return;
    state.armed = false;
    std::exchange(state.release, {})();
}

// Runs among the exit handlers, after the destructors of what was made since the guard (the
// speech engine's library): those are what a thread still running on them may crash on, so
// `now` comes first wherever it can.
void atExit(int status, void*) {
    if (guarded().armed)
        now(status);
}

} // namespace

void guard(std::function<void()> release) {
    static const bool registered = ::on_exit(atExit, nullptr) == 0;
    auto& state = guarded();
    state.release = std::move(release);
    state.thread = pthread_self();
    state.armed = registered;
}

void lift() {
    auto& state = guarded();
    state.armed = false;
    state.release = {};
}

void now(int status) {
    releaseOnce();
    std::fflush(nullptr);
    // Unloading the libraries under threads that still run on them (the sound server's, the
    // speech engine's) crashes.
    ::_exit(status);
}

} // namespace Runtime::ProcessEnd

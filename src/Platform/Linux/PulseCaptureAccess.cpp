/*
 * Finds out whether a microphone can be used by briefly opening a record stream on the default
 * source. The check blocks while the server connects and answers, so each request runs it on a
 * thread of its own. It first looks for the default among the snapshot's sources, then holds the
 * main loop's lock while it creates the stream, waits for it to become ready and takes it down
 * again.
 */
#include "Platform/Linux/PulseCaptureAccess.h"

#include "Platform/Linux/PulseContext.h"

#include <algorithm>
#include <thread>

namespace Platform::Linux {

namespace {

void onState(pa_stream*, void*) {
    PulseContext::shared().signal();
}

bool canOpenDefaultSource() {
    auto& pulse = PulseContext::shared();
    const auto snapshot = pulse.snapshot();
    if (!snapshot || !PulseCaptureAccess::defaultIsMicrophone(*snapshot))
        return false;
    PulseContext::Lock lock(pulse);
    pa_context* context = pulse.context();
    if (!context)
        return false;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 16000, 1};
    pa_stream* stream = pa_stream_new(context, "Tavrin microphone check", &spec, nullptr);
    if (!stream)
        return false;
    pa_stream_set_state_callback(stream, onState, nullptr);
    bool opened = false;
    // By name, so a default that changed since the snapshot is not opened unchecked.
    if (pa_stream_connect_record(stream, snapshot->defaultSource.c_str(), nullptr,
                                 PA_STREAM_DONT_MOVE) == 0) {
        // Waiting lets go of the lock so that the loop thread can advance the stream, and onState
        // wakes it at each change. A refused stream leaves the good states, which ends the loop
        // with opened still false.
        for (auto state = pa_stream_get_state(stream); PA_STREAM_IS_GOOD(state);
             state = pa_stream_get_state(stream)) {
            if (state == PA_STREAM_READY) {
                opened = true;
                break;
            }
            pa_threaded_mainloop_wait(pulse.mainLoop());
        }
    }
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    return opened;
}

} // namespace

bool PulseCaptureAccess::defaultIsMicrophone(const PulseSnapshot& snapshot) {
    // The snapshot lists no monitors, so a monitor default is never found among its sources.
    return std::any_of(snapshot.devices.begin(), snapshot.devices.end(), [&](const auto& device) {
        return device.isSource && device.name == snapshot.defaultSource;
    });
}

void PulseCaptureAccess::requestAccess(std::function<void(bool granted)> done) {
    // The callback runs on this detached thread, not the caller's, and whatever it captures must
    // last until then.
    std::thread([done = std::move(done)] { done(canOpenDefaultSource()); }).detach();
}

} // namespace Platform::Linux

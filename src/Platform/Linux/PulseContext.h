#pragma once

#include "Platform/AudioHardware.h"
#include "Platform/Linux/PulseDevices.h"

#include <map>
#include <mutex>
#include <pulse/pulseaudio.h>
#include <string>
#include <vector>

namespace Platform::Linux {

// One source or sink as the server lists it.
struct PulseDevice {
    bool isSource = false;
    std::string name;
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    PulseDeviceFacts facts;
    pa_cvolume volume{};
    bool muted = false;
};

// The server's devices at one moment. Monitors of sinks are left out: they are not microphones.
struct PulseSnapshot {
    std::string defaultSource;
    std::string defaultSink;
    std::vector<PulseDevice> devices; // sources first, then sinks, each in the server's order
};

// The one connection to the audio server, on a threaded main loop, for the process's life.
// Every call on the context or a stream holds the main loop's lock; callbacks only copy and
// signal. A connection that fails or drops is made afresh on the next use. The server's device
// list is read once and kept until the server says a source, sink or default changed, so a run
// of property reads costs one round of introspection.
class PulseContext {
public:
    static PulseContext& shared();

    // Holds the main loop's lock while it lives.
    class Lock {
    public:
        explicit Lock(PulseContext& pulse);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop;
    };

    // The context, connected; nothing when no server answers. Call with the lock held.
    pa_context* context();
    pa_threaded_mainloop* mainLoop() { return loop; }
    // Waits, with the lock held, until `operation` is done; releases it.
    void wait(pa_operation* operation);
    void signal() { pa_threaded_mainloop_signal(loop, 0); }

    std::optional<PulseSnapshot> snapshot();
    // After a change of our own, so the next read asks the server. Call with the lock held.
    void forgetSnapshot() { cached.reset(); }

    // The stable id of a device, made on first sight; and back.
    AudioDeviceID idFor(bool isSource, const std::string& name);
    std::optional<PulseDevice> device(const PulseSnapshot& snapshot, AudioDeviceID id);

private:
    PulseContext();
    bool connect();
    void disconnect();

    pa_threaded_mainloop* loop = nullptr;
    pa_context* ctx = nullptr;
    std::optional<PulseSnapshot> cached;
    std::mutex idLock;
    std::map<std::pair<bool, std::string>, AudioDeviceID> ids;
    AudioDeviceID nextId = 1;
};

} // namespace Platform::Linux

/*
 * Keeps one connection to the audio server and turns its asynchronous replies into blocking calls.
 * A caller holds the main loop's lock, starts an operation and sleeps in wait(); the reply's
 * callback runs on the loop's thread, fills in the result and signals. snapshot() gathers the
 * defaults, sources and sinks this way and caches them until a change event, a volume change of
 * our own or a new connection clears them. Device ids are kept apart from this, under their own
 * mutex, and outlast both snapshots and connections.
 */
#include "Platform/Linux/PulseContext.h"

namespace Platform::Linux {

namespace {

QString property(pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

PulseDeviceFacts factsOf(pa_proplist* properties, const char* activePort, const char* description) {
    return {property(properties, PA_PROP_DEVICE_BUS),
            property(properties, PA_PROP_DEVICE_FORM_FACTOR),
            activePort ? QString::fromUtf8(activePort) : QString(),
            description ? QString::fromUtf8(description) : QString()};
}

// Lives on snapshot()'s stack, which works because snapshot() waits for each operation to end
// before it goes on.
struct Collect {
    PulseContext* pulse;
    PulseSnapshot* snapshot;
};

void onServer(pa_context*, const pa_server_info* info, void* data) {
    auto* collect = static_cast<Collect*>(data);
    if (info) {
        collect->snapshot->defaultSource =
            info->default_source_name ? info->default_source_name : "";
        collect->snapshot->defaultSink = info->default_sink_name ? info->default_sink_name : "";
    }
    collect->pulse->signal();
}

void onSource(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* collect = static_cast<Collect*>(data);
    // The end of the list and a failed query both arrive here, without a device, and both must
    // wake the waiter. Entries before that don't signal, as the list is still incomplete.
    if (eol || !info) {
        collect->pulse->signal();
        return;
    }
    if (info->monitor_of_sink != PA_INVALID_INDEX)
        return;
    collect->snapshot->devices.push_back(
        {true, info->name, info->sample_spec.channels, info->sample_spec.rate,
         factsOf(info->proplist, info->active_port ? info->active_port->name : nullptr,
                 info->description),
         info->volume, info->mute != 0});
}

void onSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* collect = static_cast<Collect*>(data);
    if (eol || !info) {
        collect->pulse->signal();
        return;
    }
    collect->snapshot->devices.push_back(
        {false, info->name, info->sample_spec.channels, info->sample_spec.rate,
         factsOf(info->proplist, info->active_port ? info->active_port->name : nullptr,
                 info->description),
         info->volume, info->mute != 0});
}

void onContextState(pa_context*, void* data) {
    static_cast<PulseContext*>(data)->signal();
}

void onSubscribed(pa_context*, int, void* data) {
    static_cast<PulseContext*>(data)->signal();
}

// The loop's thread already holds the lock during callbacks, so the cache can be cleared without
// taking it. The event's details don't matter: any change discards the whole snapshot.
void onChange(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* data) {
    static_cast<PulseContext*>(data)->forgetSnapshot();
}

} // namespace

PulseContext& PulseContext::shared() {
    // Never destroyed: streams of abandoned units may still hold the loop at exit.
    static auto* instance = new PulseContext();
    return *instance;
}

// Only the loop's thread starts here; the connection is made by the first call to context().
PulseContext::PulseContext() : loop(pa_threaded_mainloop_new()) {
    pa_threaded_mainloop_start(loop);
}

// Not for use in a callback, which runs on the loop's thread with the lock already held.
PulseContext::Lock::Lock(PulseContext& pulse) : loop(pulse.loop) {
    pa_threaded_mainloop_lock(loop);
}

PulseContext::Lock::~Lock() {
    pa_threaded_mainloop_unlock(loop);
}

pa_context* PulseContext::context() {
    if (ctx && pa_context_get_state(ctx) == PA_CONTEXT_READY)
        return ctx;
    // A context that failed can't be connected again, so it is dropped and a new one made.
    disconnect();
    return connect() ? ctx : nullptr;
}

bool PulseContext::connect() {
    ctx = pa_context_new(pa_threaded_mainloop_get_api(loop), "Tavrin");
    if (!ctx)
        return false;
    // Set before connecting, since its signal is what wakes the loop below at each state change.
    pa_context_set_state_callback(ctx, onContextState, this);
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        disconnect();
        return false;
    }
    for (;;) {
        const auto state = pa_context_get_state(ctx);
        if (state == PA_CONTEXT_READY) {
            pa_context_set_subscribe_callback(ctx, onChange, this);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE |
                                                                  PA_SUBSCRIPTION_MASK_SERVER);
            // The subscription is in place before the first device list is read, so changes after
            // that read are reported.
            wait(pa_context_subscribe(ctx, mask, onSubscribed, this));
            return true;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            disconnect();
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
}

void PulseContext::disconnect() {
    if (!ctx)
        return;
    // The change events that keep the cache true end with the connection, so the cache goes with
    // it.
    cached.reset();
    pa_context_set_state_callback(ctx, nullptr, nullptr);
    pa_context_set_subscribe_callback(ctx, nullptr, nullptr);
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
    ctx = nullptr;
}

void PulseContext::wait(pa_operation* operation) {
    if (!operation)
        return;
    // A signal wakes everyone waiting on the loop, so a wake-up may be meant for another
    // operation; the state decides. A lost connection also ends the operation, with onContextState
    // giving the signal.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop);
    pa_operation_unref(operation);
}

std::optional<PulseSnapshot> PulseContext::snapshot() {
    Lock lock(*this);
    // Asked for before the cache is looked at, so that a dropped connection discards the old list
    // instead of serving it.
    pa_context* c = context();
    if (!c)
        return std::nullopt;
    if (cached)
        return cached;
    PulseSnapshot result;
    Collect collect{this, &result};
    wait(pa_context_get_server_info(c, onServer, &collect));
    wait(pa_context_get_source_info_list(c, onSource, &collect));
    wait(pa_context_get_sink_info_list(c, onSink, &collect));
    // If the connection broke during the three queries, the lists may be partial; they are neither
    // cached nor returned.
    if (pa_context_get_state(c) != PA_CONTEXT_READY)
        return std::nullopt;
    cached = result;
    return result;
}

AudioDeviceID PulseContext::idFor(bool isSource, const std::string& name) {
    std::lock_guard guard(idLock);
    // Entries are not removed, so a device unplugged and plugged in again under the same name gets
    // its old id. A first source gets 1 and a first sink 2; asking for the source again gives 1
    // and leaves nextId at 3.
    const auto [entry, added] = ids.try_emplace({isSource, name}, nextId);
    if (added)
        ++nextId;
    return entry->second;
}

std::optional<PulseDevice> PulseContext::device(const PulseSnapshot& snapshot, AudioDeviceID id) {
    // Ids hold no device data, so each listed device is matched by its own id; one not seen before
    // is given an id on the way.
    for (const auto& device : snapshot.devices)
        if (idFor(device.isSource, device.name) == id)
            return device;
    return std::nullopt;
}

} // namespace Platform::Linux

/*
 * Answers property queries about the server's sources and sinks, and sets a sink's volume. A query
 * about one device takes the shared context's snapshot, finds the id in it and derives the answer
 * from that entry, so an id whose device has gone gives nothing. No state is kept here: the ids,
 * the cached snapshot and the connection live in PulseContext. The volume setter also sends the
 * server a request of its own, under the main loop's lock, and then drops the snapshot so that
 * later reads see the new level.
 */
#include "Platform/Linux/PulseAudioHardware.h"

#include "Platform/Linux/PulseContext.h"

#include <algorithm>

namespace Platform::Linux {

namespace {

PulseContext& pulse() {
    return PulseContext::shared();
}

// Gives nothing both when no server answers and when no listed device has the id; callers can't
// tell the two apart. The result is a copy, so it is read without the main loop's lock.
std::optional<PulseDevice> find(AudioDeviceID id) {
    const auto snapshot = pulse().snapshot();
    if (!snapshot)
        return std::nullopt;
    return pulse().device(*snapshot, id);
}

// The default counts only if the snapshot lists it: when the server's default source is a monitor,
// there is no default input here. Direction is compared along with the name, since a source and a
// sink have separate ids even when named alike.
std::optional<AudioDeviceID> defaultDevice(bool isSource) {
    const auto snapshot = pulse().snapshot();
    if (!snapshot)
        return std::nullopt;
    const std::string& name = isSource ? snapshot->defaultSource : snapshot->defaultSink;
    for (const auto& device : snapshot->devices)
        if (device.isSource == isSource && device.name == name)
            return pulse().idFor(isSource, name);
    return std::nullopt;
}

// Runs on the main-loop thread. Without the signal, the setter's wait() would sleep on after the
// server had answered.
void onDone(pa_context*, int, void* data) {
    static_cast<PulseContext*>(data)->signal();
}

} // namespace

std::optional<std::vector<AudioDeviceID>> PulseAudioHardware::devices() const {
    const auto snapshot = pulse().snapshot();
    if (!snapshot)
        return std::nullopt;
    std::vector<AudioDeviceID> ids;
    for (const auto& device : snapshot->devices)
        ids.push_back(pulse().idFor(device.isSource, device.name));
    return ids;
}

std::optional<AudioDeviceID> PulseAudioHardware::defaultInputDevice() const {
    return defaultDevice(true);
}

std::optional<AudioDeviceID> PulseAudioHardware::defaultOutputDevice() const {
    return defaultDevice(false);
}

std::optional<std::vector<std::uint32_t>>
PulseAudioHardware::streamConfiguration(AudioDeviceID id, PropertyScope scope) const {
    const auto device = find(id);
    if (!device || scope == PropertyScope::global)
        return std::nullopt;
    // A device carries sound one way only. A stereo sink gives {2} for output and an empty list
    // for input, whereas an unknown device or the global scope gives no value at all.
    const bool wanted = device->isSource == (scope == PropertyScope::input);
    if (!wanted)
        return std::vector<std::uint32_t>{};
    return std::vector<std::uint32_t>{device->channels};
}

std::optional<QString> PulseAudioHardware::deviceUID(AudioDeviceID id) const {
    const auto device = find(id);
    return device ? std::optional(QString::fromStdString(device->name)) : std::nullopt;
}

std::optional<QString> PulseAudioHardware::name(AudioDeviceID id) const {
    const auto device = find(id);
    if (!device)
        return std::nullopt;
    return device->facts.description.isEmpty() ? QString::fromStdString(device->name)
                                               : device->facts.description;
}

std::optional<std::uint32_t> PulseAudioHardware::transportType(AudioDeviceID id) const {
    const auto device = find(id);
    return device ? std::optional(transportFor(device->facts)) : std::nullopt;
}

std::optional<std::uint32_t> PulseAudioHardware::dataSource(AudioDeviceID id,
                                                            PropertyScope scope) const {
    const auto device = find(id);
    if (!device || device->isSource || scope != PropertyScope::output)
        return std::nullopt;
    return outputDataSourceFor(device->facts);
}

std::optional<double> PulseAudioHardware::nominalSampleRate(AudioDeviceID id) const {
    const auto device = find(id);
    return device ? std::optional<double>(device->rate) : std::nullopt;
}

std::optional<float> PulseAudioHardware::virtualMainVolume(AudioDeviceID id,
                                                           PropertyScope scope) const {
    const auto device = find(id);
    if (!device || device->isSource || scope != PropertyScope::output)
        return std::nullopt;
    // The loudest channel stands for the whole device. Channels at 100% and 50% read as 1.0, and a
    // sink amplified to 150% is capped at 1.0 too.
    const double level = static_cast<double>(pa_cvolume_max(&device->volume)) / PA_VOLUME_NORM;
    return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

AudioStatus PulseAudioHardware::setVirtualMainVolume(AudioDeviceID id, PropertyScope scope,
                                                     float volume) {
    auto device = find(id);
    if (!device || device->isSource || scope != PropertyScope::output)
        return unknownPropertyError;
    // Scaling keeps the balance between the channels.
    const auto target = static_cast<pa_volume_t>(
        std::clamp(static_cast<double>(volume), 0.0, 1.0) * PA_VOLUME_NORM + 0.5);
    pa_cvolume levels = device->volume;
    // The loudest channel is brought to the target and the others follow in proportion. With
    // PA_VOLUME_NORM at 65536, a volume of 0.5 makes the target 32768, so channels at 65536 and
    // 32768 become 32768 and 16384.
    pa_cvolume_scale(&levels, target);
    PulseContext::Lock lock(pulse());
    pa_context* c = pulse().context();
    if (!c)
        return unspecifiedError;
    pulse().wait(
        pa_context_set_sink_volume_by_name(c, device->name.c_str(), &levels, onDone, &pulse()));
    // The server's own change event may arrive after the next read, which would then still find
    // the old level in the cache.
    pulse().forgetSnapshot();
    return audioNoError;
}

std::optional<bool> PulseAudioHardware::mute(AudioDeviceID id, PropertyScope scope) const {
    const auto device = find(id);
    if (!device || device->isSource || scope != PropertyScope::output)
        return std::nullopt;
    return device->muted;
}

} // namespace Platform::Linux

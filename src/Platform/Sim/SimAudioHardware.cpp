/*
 * Answers audio device queries from a list in memory that starts with a microphone and speakers.
 * Property queries look the device up by id and read its fields at that moment, so a test's change
 * shows in the next query. An unknown id reads as nothing, the same as a property without a value.
 * The default devices are stored as separate ids and are not checked against the list.
 */
#include "Platform/Sim/SimAudioHardware.h"

#include <algorithm>

namespace Platform::Sim {

// The simulated desktop's own scene: a built-in microphone and built-in speakers.
SimAudioHardware::SimAudioHardware() {
    // Fields left out keep the struct's defaults, so this device runs at 48000 Hz and has no
    // output volume to read or set.
    add({.id = 1,
         .uid = QString("BuiltInMicrophoneDevice"),
         .name = QString("Built-in Microphone"),
         .inputChannels = {1}});
    add({.id = 2,
         .uid = QString("BuiltInSpeakerDevice"),
         .name = QString("Built-in Speakers"),
         .outputChannels = {2},
         .outputDataSource = DataSource::internalSpeaker,
         .outputVolume = 0.5F,
         .outputMute = false});
    defaultInput = 1;
    defaultOutput = 2;
}

// The log of volume writes and `listReadable` keep their values.
void SimAudioHardware::clear() {
    all.clear();
    defaultInput.reset();
    defaultOutput.reset();
}

// Ids are not checked for duplicates; lookups find the device added first.
SimAudioDevice& SimAudioHardware::add(SimAudioDevice device) {
    all.push_back(std::move(device));
    return all.back();
}

SimAudioDevice* SimAudioHardware::device(AudioDeviceID id) {
    const auto found =
        std::find_if(all.begin(), all.end(), [id](const auto& d) { return d.id == id; });
    return found == all.end() ? nullptr : &*found;
}

const SimAudioDevice* SimAudioHardware::device(AudioDeviceID id) const {
    // Casting const away is sound because the other overload only searches and changes nothing.
    return const_cast<SimAudioHardware*>(this)->device(id);
}

std::optional<std::vector<AudioDeviceID>> SimAudioHardware::devices() const {
    // An unreadable list answers nothing, which differs from the empty list of a scene without
    // devices.
    if (!listReadable)
        return std::nullopt;
    std::vector<AudioDeviceID> ids;
    for (const auto& d : all)
        ids.push_back(d.id);
    return ids;
}

std::optional<AudioDeviceID> SimAudioHardware::defaultInputDevice() const {
    return defaultInput;
}

std::optional<AudioDeviceID> SimAudioHardware::defaultOutputDevice() const {
    return defaultOutput;
}

std::optional<std::vector<std::uint32_t>>
SimAudioHardware::streamConfiguration(AudioDeviceID id, PropertyScope scope) const {
    const auto* d = device(id);
    if (!d || scope == PropertyScope::global)
        return std::nullopt;
    // A known device with no channels in this direction gives an empty list, not nothing: the
    // built-in microphone does so for output.
    return scope == PropertyScope::input ? d->inputChannels : d->outputChannels;
}

std::optional<QString> SimAudioHardware::deviceUID(AudioDeviceID id) const {
    const auto* d = device(id);
    return d ? d->uid : std::nullopt;
}

std::optional<QString> SimAudioHardware::name(AudioDeviceID id) const {
    const auto* d = device(id);
    return d ? d->name : std::nullopt;
}

std::optional<std::uint32_t> SimAudioHardware::transportType(AudioDeviceID id) const {
    const auto* d = device(id);
    return d ? d->transport : std::nullopt;
}

std::optional<std::uint32_t> SimAudioHardware::dataSource(AudioDeviceID id,
                                                          PropertyScope scope) const {
    const auto* d = device(id);
    // Only the output side has a data source here, so asking for a microphone's input source
    // answers nothing.
    if (!d || scope != PropertyScope::output)
        return std::nullopt;
    return d->outputDataSource;
}

std::optional<double> SimAudioHardware::nominalSampleRate(AudioDeviceID id) const {
    const auto* d = device(id);
    // The rate is a plain number, so every known device has one.
    return d ? std::optional<double>(d->sampleRate) : std::nullopt;
}

std::optional<float> SimAudioHardware::virtualMainVolume(AudioDeviceID id,
                                                         PropertyScope scope) const {
    const auto* d = device(id);
    if (!d || scope != PropertyScope::output)
        return std::nullopt;
    return d->outputVolume;
}

AudioStatus SimAudioHardware::setVirtualMainVolume(AudioDeviceID id, PropertyScope scope,
                                                   float volume) {
    auto* d = device(id);
    // A device without a volume value cannot be given one this way: writing to device 1 of the
    // default scene fails and logs nothing.
    if (!d || scope != PropertyScope::output || !d->outputVolume)
        return unknownPropertyError;
    // Stored as given, without clamping to a range.
    d->outputVolume = volume;
    volumeWrites.push_back({id, volume});
    return audioNoError;
}

std::optional<bool> SimAudioHardware::mute(AudioDeviceID id, PropertyScope scope) const {
    const auto* d = device(id);
    if (!d || scope != PropertyScope::output)
        return std::nullopt;
    // Mute is independent of volume; setting the volume to 0 leaves it as it was.
    return d->outputMute;
}

} // namespace Platform::Sim

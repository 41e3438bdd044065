/*
 * Declares a table of audio devices that answers the AudioHardware queries in place of real
 * hardware. Tests edit the fields directly or through what add and device return, and the const
 * queries read those same fields. Setting the volume is the one override that changes state: it
 * updates the device and adds to the log.
 */
#pragma once

#include "Platform/AudioHardware.h"
#include "Runtime/Visibility.h"

#include <vector>

namespace Platform::Sim {

// One simulated audio device; a property whose value is absent cannot be read.
struct SimAudioDevice {
    AudioDeviceID id = 0;
    std::optional<QString> uid;
    std::optional<QString> name;
    // A test that needs another kind of connection must set this, since leaving it out means built
    // in.
    std::optional<std::uint32_t> transport = TransportType::builtIn;
    // {1, 2} means two buffers with three channels in all; an empty list means no input.
    std::vector<std::uint32_t> inputChannels;  // one count per input buffer
    std::vector<std::uint32_t> outputChannels; // one count per output buffer
    double sampleRate = 48000;
    std::optional<std::uint32_t> outputDataSource;
    // Also decides whether the volume can be set: without a value, writes are refused.
    std::optional<float> outputVolume;
    std::optional<bool> outputMute;
};

// Audio devices a test arranges; volume writes are kept in order.
class TAVRIN_EXPORT SimAudioHardware : public AudioHardware {
public:
    SimAudioHardware();

    std::optional<std::vector<AudioDeviceID>> devices() const override;
    std::optional<AudioDeviceID> defaultInputDevice() const override;
    std::optional<AudioDeviceID> defaultOutputDevice() const override;
    std::optional<std::vector<std::uint32_t>>
    streamConfiguration(AudioDeviceID device, PropertyScope scope) const override;
    std::optional<QString> deviceUID(AudioDeviceID device) const override;
    std::optional<QString> name(AudioDeviceID device) const override;
    std::optional<std::uint32_t> transportType(AudioDeviceID device) const override;
    std::optional<std::uint32_t> dataSource(AudioDeviceID device,
                                            PropertyScope scope) const override;
    std::optional<double> nominalSampleRate(AudioDeviceID device) const override;
    std::optional<float> virtualMainVolume(AudioDeviceID device,
                                           PropertyScope scope) const override;
    AudioStatus setVirtualMainVolume(AudioDeviceID device, PropertyScope scope,
                                     float volume) override;
    std::optional<bool> mute(AudioDeviceID device, PropertyScope scope) const override;

    // Empties the scene: no devices, no defaults.
    void clear();
    // The reference lasts only until the next add or clear, because the vector may move its
    // devices.
    SimAudioDevice& add(SimAudioDevice device);
    // Null when no device has this id; the pointer is valid no longer than the reference from add.
    SimAudioDevice* device(AudioDeviceID id);
    const SimAudioDevice* device(AudioDeviceID id) const;

    // While false, devices() answers nothing, but queries by id still work.
    bool listReadable = true;
    std::optional<AudioDeviceID> defaultInput;
    std::optional<AudioDeviceID> defaultOutput;
    struct VolumeWrite {
        AudioDeviceID device;
        float volume;
    };
    // Holds accepted writes only, including those that repeat the current volume.
    std::vector<VolumeWrite> volumeWrites;

private:
    // devices() lists ids in this order, the order of adding.
    std::vector<SimAudioDevice> all;
};

} // namespace Platform::Sim

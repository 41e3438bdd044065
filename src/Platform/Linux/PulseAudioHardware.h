#pragma once

#include "Platform/AudioHardware.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// The audio server's sources (inputs) and sinks (outputs) as audio devices. A device's unique
// identifier is its source or sink name; its transport comes from its bus, port and form
// factor. Every call asks the server afresh.
class TAVRIN_EXPORT PulseAudioHardware : public AudioHardware {
public:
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
};

} // namespace Platform::Linux

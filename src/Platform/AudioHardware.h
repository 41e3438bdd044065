#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {

// The audio system's vocabulary: objects with 32-bit ids, numeric statuses where 0 means success
// (the log names a failure by its number).
using AudioObjectID = std::uint32_t;
using AudioDeviceID = AudioObjectID;
using AudioStatus = std::int32_t;

inline constexpr AudioStatus audioNoError = 0;

// A four-character code as the audio system spells its constants: the first byte highest.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(code[i]);
    return value;
}

// Statuses the backends answer with.
inline constexpr AudioStatus badDeviceError = static_cast<AudioStatus>(fourCharCode("!dev"));
inline constexpr AudioStatus unspecifiedError = static_cast<AudioStatus>(fourCharCode("what"));
inline constexpr AudioStatus unknownPropertyError = static_cast<AudioStatus>(fourCharCode("who?"));
inline constexpr AudioStatus invalidPropertyValueError = -10851;
inline constexpr AudioStatus uninitializedError = -10867;

// Values of a device's transport type.
namespace TransportType {
inline constexpr std::uint32_t builtIn = fourCharCode("bltn");
inline constexpr std::uint32_t bluetooth = fourCharCode("blue");
inline constexpr std::uint32_t bluetoothLE = fourCharCode("blea");
inline constexpr std::uint32_t fireWire = fourCharCode("1394");
inline constexpr std::uint32_t pci = fourCharCode("pci ");
inline constexpr std::uint32_t thunderbolt = fourCharCode("thun");
inline constexpr std::uint32_t usb = fourCharCode("usb ");
inline constexpr std::uint32_t displayPort = fourCharCode("dprt");
inline constexpr std::uint32_t hdmi = fourCharCode("hdmi");
inline constexpr std::uint32_t virtualDevice = fourCharCode("virt");
inline constexpr std::uint32_t unknown = 0;
} // namespace TransportType

// Values of an output's data source.
namespace DataSource {
inline constexpr std::uint32_t internalSpeaker = fourCharCode("ispk");
inline constexpr std::uint32_t headphones = fourCharCode("hdpn");
} // namespace DataSource

enum class PropertyScope { global, input, output };

// The audio hardware as the audio system's property reads describe it. A device keeps its id
// while it is present. Every read answers nothing when the property is missing or cannot be
// read; callable from any thread.
class AudioHardware {
public:
    virtual ~AudioHardware() = default;

    // The system object's device list, in the system's order.
    virtual std::optional<std::vector<AudioDeviceID>> devices() const = 0;
    virtual std::optional<AudioDeviceID> defaultInputDevice() const = 0;
    virtual std::optional<AudioDeviceID> defaultOutputDevice() const = 0;

    // The stream configuration of one side of a device: the channel count of each buffer.
    virtual std::optional<std::vector<std::uint32_t>>
    streamConfiguration(AudioDeviceID device, PropertyScope scope) const = 0;
    // The persistent unique identifier.
    virtual std::optional<QString> deviceUID(AudioDeviceID device) const = 0;
    virtual std::optional<QString> name(AudioDeviceID device) const = 0;
    virtual std::optional<std::uint32_t> transportType(AudioDeviceID device) const = 0;
    virtual std::optional<std::uint32_t> dataSource(AudioDeviceID device,
                                                    PropertyScope scope) const = 0;
    virtual std::optional<double> nominalSampleRate(AudioDeviceID device) const = 0;

    // The virtual main volume, 0 to 1.
    virtual std::optional<float> virtualMainVolume(AudioDeviceID device,
                                                   PropertyScope scope) const = 0;
    virtual AudioStatus setVirtualMainVolume(AudioDeviceID device, PropertyScope scope,
                                             float volume) = 0;
    virtual std::optional<bool> mute(AudioDeviceID device, PropertyScope scope) const = 0;
};

AudioHardware& audioHardware();
void setAudioHardware(std::unique_ptr<AudioHardware> replacement);

} // namespace Platform

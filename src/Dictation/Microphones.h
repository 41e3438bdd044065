#pragma once

#include "Platform/AudioHardware.h"

#include <QString>
#include <optional>
#include <vector>

// The input devices with the kind of connection each uses, the device for a saved identifier,
// the lid, and the automatic microphone choice. Every call asks the system afresh.
namespace Microphones {

struct Device {
    Platform::AudioDeviceID id = 0;
    QString uid;
    QString name;
    bool isBuiltIn = false;
    bool isBluetooth = false;
    bool isWired = false;
    bool viaDisplay = false;

    // A plugged-in microphone or audio interface: wired, not through a display, and not named
    // like a camera, display, dock or phone.
    bool isDedicated() const;
    bool operator==(const Device&) const = default;
};

// Whether a device name says camera, display, dock, hub, phone or television, as a whole word.
bool hasSharedDeviceName(const QString& name);
// The connection flags for a transport type (unknown types set none).
Device withTransport(Device device, std::optional<std::uint32_t> transportType);

// The input devices, in the system's order; empty when the list cannot be read.
std::vector<Device> all();
// The listed device with this identifier; for an empty or unlisted one, the system's default
// input when it is listed; otherwise nothing.
std::optional<Device> resolve(const QString& uid);
// Whether the lid is closed (false without a lid or when it cannot be read).
bool lidClosed();
// Whether a Bluetooth or wired microphone is there, or a built-in one with the lid open.
bool hasRealMic();
// The automatic choice: a dedicated microphone, else the built-in one with the lid open, else
// with the lid closed a Bluetooth or other connected one; nothing means the system default.
std::optional<Device> automatic(const std::vector<Device>& devices, bool lidClosed,
                                const std::optional<Device>& systemDefault);

} // namespace Microphones

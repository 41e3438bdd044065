#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace Platform::Linux {

// What the audio server says of one source or sink, in its own terms.
struct PulseDeviceFacts {
    QString bus;        // "device.bus": "pci", "usb", "bluetooth", ...
    QString formFactor; // "device.form_factor": "internal", "speaker", "webcam", ...
    QString activePort; // "analog-output-speaker", "analog-output-headphones", ...
    QString description;
};

// The transport type a device's bus, port and form factor amount to.
std::uint32_t transportFor(const PulseDeviceFacts& facts);
// An output's data source: the built-in speaker, headphones or another output; nothing when
// neither a port nor the form factor tells.
std::optional<std::uint32_t> outputDataSourceFor(const PulseDeviceFacts& facts);

} // namespace Platform::Linux

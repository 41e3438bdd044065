/*
 * Turns the system's audio devices into `Device` values and picks a microphone from them. `all`
 * passes each device id through `describe`, which drops what has no input or cannot be identified,
 * and `withTransport` sets the connection flags the choices rest on. `resolve` and `hasRealMic`
 * work on a fresh list, while `automatic` asks the system nothing and judges only the list, lid
 * state and default handed to it.
 */
#include "Dictation/Microphones.h"

#include "Platform/Clamshell.h"
#include "Runtime/Regex.h"

#include <algorithm>
#include <numeric>

namespace Microphones {

namespace {

using Platform::audioHardware;
using Platform::PropertyScope;

std::optional<std::uint32_t> inputChannels(Platform::AudioDeviceID id) {
    const auto buffers = audioHardware().streamConfiguration(id, PropertyScope::input);
    if (!buffers || buffers->empty())
        return std::nullopt;
    // Channels add up over the buffers: buffers of 2 and 1 channels give 3. The sum can still be
    // 0, which `describe` turns away.
    return std::accumulate(buffers->begin(), buffers->end(), 0U);
}

std::optional<Device> describe(Platform::AudioDeviceID id) {
    const auto channels = inputChannels(id);
    if (!channels || *channels < 1)
        return std::nullopt;
    const auto uid = audioHardware().deviceUID(id);
    if (!uid)
        return std::nullopt;
    const auto name = audioHardware().name(id);
    if (!name)
        return std::nullopt;
    Device device;
    device.id = id;
    device.uid = *uid;
    device.name = *name;
    return withTransport(device, audioHardware().transportType(id));
}

template <class Predicate>
std::optional<Device> first(const std::vector<Device>& devices, Predicate predicate) {
    const auto found = std::find_if(devices.begin(), devices.end(), predicate);
    return found == devices.end() ? std::nullopt : std::optional(*found);
}

} // namespace

bool hasSharedDeviceName(const QString& name) {
    // Compiled once, on the first call. The word boundaries let "USB Cam" match but not "Camlink".
    static const Regex pattern(
        u"\\b(camera|webcam|cam|facetime|display|monitor|dock|hub|iphone|ipad|tv)\\b",
        Regex::caseInsensitive);
    return pattern.contains(name);
}

bool Device::isDedicated() const {
    return isWired && !viaDisplay && !hasSharedDeviceName(name);
}

Device withTransport(Device device, std::optional<std::uint32_t> transportType) {
    namespace T = Platform::TransportType;
    // Cleared first, so a device passed in with flags already set keeps none of them.
    device.isBuiltIn = device.isBluetooth = device.isWired = device.viaDisplay = false;
    switch (transportType.value_or(T::unknown)) {
    case T::builtIn:
        device.isBuiltIn = true;
        break;
    case T::bluetooth:
    case T::bluetoothLE:
        device.isBluetooth = true;
        break;
    case T::fireWire:
    case T::pci:
    case T::thunderbolt:
    case T::usb:
        device.isWired = true;
        break;
    case T::displayPort:
    // Still wired, so `hasRealMic` counts it and `automatic` can fall back on it; `viaDisplay`
    // only bars it from being dedicated.
    case T::hdmi:
        device.isWired = true;
        device.viaDisplay = true;
        break;
    default:
        break;
    }
    return device;
}

std::vector<Device> all() {
    std::vector<Device> devices;
    const auto ids = audioHardware().devices();
    if (!ids)
        return devices;
    for (const auto id : *ids)
        if (auto device = describe(id))
            devices.push_back(std::move(*device));
    return devices;
}

std::optional<Device> resolve(const QString& uid) {
    const auto devices = all();
    if (!uid.isEmpty())
        if (auto chosen = first(devices, [&](const Device& d) { return d.uid == uid; }))
            return chosen;
    const auto systemDefault = audioHardware().defaultInputDevice();
    if (!systemDefault)
        return std::nullopt;
    // A default that `describe` dropped, such as one without a readable name, is not in the list
    // and gives nothing.
    return first(devices, [&](const Device& d) { return d.id == *systemDefault; });
}

bool lidClosed() {
    return Platform::clamshell().clamshellState().value_or(false);
}

bool hasRealMic() {
    const bool closed = lidClosed();
    const auto devices = all();
    return std::any_of(devices.begin(), devices.end(), [closed](const Device& d) {
        return d.isBluetooth || d.isWired || (d.isBuiltIn && !closed);
    });
}

std::optional<Device> automatic(const std::vector<Device>& devices, bool lidClosed,
                                const std::optional<Device>& systemDefault) {
    if (auto dedicated = first(devices, [](const Device& d) { return d.isDedicated(); }))
        return dedicated;
    if (!lidClosed) {
        if (auto builtIn = first(devices, [](const Device& d) { return d.isBuiltIn; }))
            return builtIn;
        return systemDefault;
    }
    // Comes before the search so that, of two Bluetooth devices, the system's default wins over
    // the first listed.
    if (systemDefault && systemDefault->isBluetooth)
        return systemDefault;
    if (auto bluetooth = first(devices, [](const Device& d) { return d.isBluetooth; }))
        return bluetooth;
    // Dedicated devices have returned above, so this finds only display connections and shared
    // names, such as a webcam.
    if (auto wired = first(devices, [](const Device& d) { return d.isWired; }))
        return wired;
    return systemDefault;
}

} // namespace Microphones

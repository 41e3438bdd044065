/*
 * Sorts devices into transport types and output data sources from the few strings the server gives
 * about them. Both functions are plain chains of tests in which the first match wins, so the order
 * of the tests decides whenever several would fit.
 */
#include "Platform/Linux/PulseDevices.h"

#include "Platform/AudioHardware.h"

namespace Platform::Linux {

namespace {

bool says(const QString& text, const char* word) {
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace

std::uint32_t transportFor(const PulseDeviceFacts& facts) {
    if (facts.bus == "bluetooth")
        return TransportType::bluetooth;
    // Comes before the HDMI test because one description may name both: "HDMI / DisplayPort"
    // counts as DisplayPort. Both tests come before the bus, or a graphics card's "hdmi-output-0"
    // on "pci" would count as built in.
    if (says(facts.description, "displayport"))
        return TransportType::displayPort;
    if (says(facts.activePort, "hdmi") || says(facts.description, "hdmi"))
        return TransportType::hdmi;
    if (facts.bus == "usb")
        return TransportType::usb;
    if (facts.bus == "firewire")
        return TransportType::fireWire;
    if (facts.bus == "thunderbolt")
        return TransportType::thunderbolt;
    // A laptop's or desktop's own sound chip sits on the PCI or platform bus.
    if (facts.bus == "pci" || facts.bus == "platform" || facts.bus == "isa" ||
        facts.formFactor == "internal")
        return TransportType::builtIn;
    return TransportType::virtualDevice;
}

std::optional<std::uint32_t> outputDataSourceFor(const PulseDeviceFacts& facts) {
    const QString& port = facts.activePort;
    // A known port outweighs the form factor, as it tells where the sound goes now: a "headset"
    // playing through "analog-output-speaker" is a speaker.
    if (!port.isEmpty()) {
        if (says(port, "speaker"))
            return DataSource::internalSpeaker;
        if (says(port, "headphone") || says(port, "headset"))
            return DataSource::headphones;
        return fourCharCode("line");
    }
    if (facts.formFactor == "speaker")
        return DataSource::internalSpeaker;
    if (facts.formFactor == "headphone" || facts.formFactor == "headset")
        return DataSource::headphones;
    return std::nullopt;
}

} // namespace Platform::Linux

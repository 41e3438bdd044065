#include "Platform/AudioHardware.h"
#include "Platform/Linux/PulseContext.h"
#include "Platform/Linux/PulseDevices.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using Platform::Linux::PulseDeviceFacts;
namespace T = Platform::TransportType;
namespace D = Platform::DataSource;

namespace {

TEST(PulseDevices, TransportComesFromTheBusPortAndFormFactor) {
    struct Case {
        PulseDeviceFacts facts;
        std::uint32_t transport;
    };
    const Case cases[] = {
        {{"bluetooth", "headset", "headset-input", "AirPods"}, T::bluetooth},
        {{"usb", "microphone", "analog-input-mic", "Yeti Stereo Microphone"}, T::usb},
        {{"usb", "webcam", "", "BRIO 4K Stream Edition"}, T::usb},
        {{"pci", "internal", "analog-input-internal-mic", "Built-in Audio"}, T::builtIn},
        {{"", "internal", "", "Built-in Speakers"}, T::builtIn},
        {{"platform", "", "", "SoC Audio"}, T::builtIn},
        {{"pci", "", "hdmi-output-0", "HDA NVidia Digital Stereo (HDMI)"}, T::hdmi},
        {{"pci", "", "", "Studio Display DisplayPort Audio"}, T::displayPort},
        {{"firewire", "", "", "Audio Interface"}, T::fireWire},
        {{"", "", "", "Null Output"}, T::virtualDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facts.description.toStdString());
        EXPECT_EQ(Platform::Linux::transportFor(c.facts), c.transport);
    }
}

TEST(PulseDevices, AnOutputIsTheSpeakerOnlyWhenItsPortOrFormFactorSaysSo) {
    struct Case {
        PulseDeviceFacts facts;
        std::optional<std::uint32_t> source;
    };
    const Case cases[] = {
        {{"pci", "internal", "analog-output-speaker", ""}, D::internalSpeaker},
        {{"pci", "internal", "analog-output-headphones", ""}, D::headphones},
        {{"usb", "headset", "analog-output-headset", ""}, D::headphones},
        {{"pci", "", "analog-output-lineout", ""}, Platform::fourCharCode("line")},
        {{"pci", "internal", "", ""}, std::nullopt},
        {{"", "speaker", "", ""}, D::internalSpeaker},
        {{"bluetooth", "headphone", "", ""}, D::headphones},
        {{"", "", "", "Null Output"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.facts.activePort + "/" + c.facts.formFactor).toStdString());
        EXPECT_EQ(Platform::Linux::outputDataSourceFor(c.facts), c.source);
    }
}

} // namespace

/*
 * Checks how input devices are classified, listed and chosen for dictation. The first two tests
 * pass hand-built Device values straight to withTransport and automatic, so their results depend
 * on the arguments alone. The fixture tests set up simulated hardware and a simulated lid first,
 * then ask all, resolve, lidClosed and hasRealMic what they make of it. Several of them change the
 * hardware halfway and ask again, so the order of the steps within a test matters.
 */
#include "Dictation/Microphones.h"
#include "QtPrinters.h"
#include "SimMicrophones.h"

#include <gtest/gtest.h>

using Microphones::Device;
using Platform::Sim::SimAudioDevice;
namespace T = Platform::TransportType;

namespace {

// Builds the uid from the id, so id 5 gives "uid-5". The listing test compares whole devices with
// these, so the pattern has to match the uid that addInput gives.
Device device(Platform::AudioDeviceID id, const QString& name, std::uint32_t transport) {
    Device d;
    d.id = id;
    d.uid = QString("uid-%1").arg(id);
    d.name = name;
    return Microphones::withTransport(d, transport);
}

class MicrophonesTest : public SimMicrophones {};

// Each row starts from an empty Device, so a flag that is true can only come from the transport.
// HDMI and DisplayPort set two flags, wired and viaDisplay, while a virtual device and an unknown
// transport set none.
TEST(MicrophoneKinds, TransportTypesSetTheConnectionFlags) {
    struct Case {
        std::optional<std::uint32_t> transport;
        bool builtIn, bluetooth, wired, viaDisplay;
    };
    const Case cases[] = {
        {T::builtIn, true, false, false, false},     {T::bluetooth, false, true, false, false},
        {T::bluetoothLE, false, true, false, false}, {T::usb, false, false, true, false},
        {T::fireWire, false, false, true, false},    {T::pci, false, false, true, false},
        {T::thunderbolt, false, false, true, false}, {T::hdmi, false, false, true, true},
        {T::displayPort, false, false, true, true},  {T::virtualDevice, false, false, false, false},
        {std::nullopt, false, false, false, false},
    };
    for (const auto& c : cases) {
        const Device d = Microphones::withTransport({}, c.transport);
        SCOPED_TRACE(c.transport.value_or(0));
        EXPECT_EQ(d.isBuiltIn, c.builtIn);
        EXPECT_EQ(d.isBluetooth, c.bluetooth);
        EXPECT_EQ(d.isWired, c.wired);
        EXPECT_EQ(d.viaDisplay, c.viaDisplay);
    }
}

// The webcam and the Rode are both USB and differ only in id, uid and name. Even so, the Rode
// beats a different default, while the webcam in {cam, loop} gives way to the default.
TEST(AutomaticMicrophone, EdgesOfTheChoice) {
    const Device mac = device(1, "MacBook Pro Microphone", T::builtIn);
    const Device pods = device(2, "AirPods", T::bluetooth);
    const Device otherPods = device(3, "Headset", T::bluetooth);
    const Device cam = device(4, "Logitech BRIO Webcam", T::usb);
    const Device loop = device(5, "Loopback Audio", T::virtualDevice);
    const Device yeti = device(6, "Yeti Stereo Microphone", T::usb);
    const Device rode = device(7, "Rode NT-USB", T::usb);
    struct Case {
        const char* label;
        std::vector<Device> devices;
        bool lidClosed;
        // With an empty list this is returned as it is, whatever the lid says, so a default need
        // not be in the list here. resolve is stricter and drops an unlisted default.
        std::optional<Device> systemDefault;
        std::optional<Device> expected;
    };
    const Case cases[] = {
        {"empty list, lid open", {}, false, mac, mac},
        {"empty list, lid closed", {}, true, pods, pods},
        {"empty list, no default", {}, false, std::nullopt, std::nullopt},
        {"the first dedicated device wins", {mac, rode, yeti}, false, yeti, rode},
        {"lid open without a built-in: the default", {cam, loop}, false, loop, loop},
        {"lid closed: a Bluetooth default beats the first Bluetooth",
         {mac, pods, otherPods},
         true,
         otherPods,
         otherPods},
        {"lid closed: a wired default loses to Bluetooth", {mac, cam, pods}, true, cam, pods},
        {"lid closed: a virtual device is never chosen unless default",
         {mac, loop},
         true,
         mac,
         mac},
        {"lid closed and nothing but the built-in, no default",
         {mac},
         true,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Microphones::automatic(c.devices, c.lidClosed, c.systemDefault), c.expected);
    }
}

// Ids are added as 5, 10, 2 among the rejected ones and must come back in that order, which rules
// out sorting by id. A device is left out when it has no input channels, or when its uid or name
// cannot be read.
TEST_F(MicrophonesTest, ListsReadableInputDevicesInTheSystemsOrder) {
    addInput(5, "USB Mic", T::usb);
    hardware->add({.id = 6,
                   .uid = QString("speakers"),
                   .name = QString("Speakers"),
                   .outputChannels = {2}}); // output only
    hardware->add(
        {.id = 7, .uid = QString("silent"), .name = QString("No Channels"), .inputChannels = {0}});
    hardware->add(
        {.id = 8, .uid = std::nullopt, .name = QString("No Identifier"), .inputChannels = {1}});
    hardware->add({.id = 9, .uid = QString("unnamed"), .name = std::nullopt, .inputChannels = {1}});
    // An unreadable transport does not exclude a device: it stays in the list with all four
    // connection flags false.
    hardware->add({.id = 10,
                   .uid = QString("aggregate"),
                   .name = QString("Aggregate"),
                   .transport = std::nullopt,
                   .inputChannels = {1, 1}});
    addInput(2, "Built-in Microphone", T::builtIn);

    const auto devices = Microphones::all();
    ASSERT_EQ(devices.size(), 3U);
    EXPECT_EQ(devices[0], device(5, "USB Mic", T::usb));
    EXPECT_EQ(devices[1].uid, "aggregate");
    EXPECT_FALSE(devices[1].isBuiltIn || devices[1].isBluetooth || devices[1].isWired ||
                 devices[1].viaDisplay);
    EXPECT_EQ(devices[2], device(2, "Built-in Microphone", T::builtIn));

    // A list that cannot be read gives an empty result, although the devices are still there.
    hardware->listReadable = false;
    EXPECT_TRUE(Microphones::all().empty());
}

// A listed uid wins even when there is no default. An empty or unknown uid falls back to the
// default, which must itself be listed, so default 42 gives nullopt.
TEST_F(MicrophonesTest, ResolveFallsBackToTheListedSystemDefault) {
    addInput(1, "Built-in Microphone", T::builtIn);
    addInput(2, "USB Mic", T::usb);
    hardware->defaultInput = 1;
    EXPECT_EQ(Microphones::resolve("uid-2")->id, 2U);
    EXPECT_EQ(Microphones::resolve("")->id, 1U);
    EXPECT_EQ(Microphones::resolve("unplugged")->id, 1U);
    hardware->defaultInput = 42; // not listed
    EXPECT_EQ(Microphones::resolve("unplugged"), std::nullopt);
    hardware->defaultInput.reset();
    EXPECT_EQ(Microphones::resolve(""), std::nullopt);
    EXPECT_EQ(Microphones::resolve("uid-2")->id, 2U);
}

TEST_F(MicrophonesTest, TheLidAndARealMicrophone) {
    addInput(1, "Built-in Microphone", T::builtIn);
    EXPECT_FALSE(Microphones::lidClosed()); // no lid reads open
    EXPECT_TRUE(Microphones::hasRealMic());
    // Closing the lid rules out the built-in microphone. A virtual device does not make up for it,
    // but a USB webcam does.
    lid->closed = true;
    EXPECT_TRUE(Microphones::lidClosed());
    EXPECT_FALSE(Microphones::hasRealMic());
    addInput(2, "Loopback Audio", T::virtualDevice);
    EXPECT_FALSE(Microphones::hasRealMic());
    addInput(3, "Logitech BRIO Webcam", T::usb);
    EXPECT_TRUE(Microphones::hasRealMic());
    lid->closed = false;
    EXPECT_FALSE(Microphones::lidClosed());
}

} // namespace

/*
 * Checks how facts about PulseAudio devices turn into transports, output data sources and
 * microphone access, and how WAV bytes are parsed and encoded. The device tests feed hand-made
 * facts and snapshots to the platform functions and compare the results row by row. The WAV tests
 * build their files in memory: format and chunk make the parts, riff wraps them, and parseWav
 * reads the result.
 */
#include "Platform/AudioHardware.h"
#include "Platform/Linux/PulseCaptureAccess.h"
#include "Platform/Linux/PulseContext.h"
#include "Platform/Linux/PulseDevices.h"
#include "Platform/WavFile.h"
#include "QtPrinters.h"

#include <cstring>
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
    // Each row gives bus, form factor, active port and description. The later rows drop the
    // stronger hints one at a time: an internal form factor suffices without a bus, an HDMI port
    // outranks the pci bus, and "DisplayPort" is found in the description alone. With nothing but
    // a plain description the device counts as virtual.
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
        // The transports are bare numbers, so the description is what tells a failing row from the
        // others.
        SCOPED_TRACE(c.facts.description.toStdString());
        EXPECT_EQ(Platform::Linux::transportFor(c.facts), c.transport);
    }
}

// A server without a microphone makes the monitor of an output its default source: it records
// what the speakers play, so it grants no microphone. The snapshot as the server is read lists
// no monitors.
TEST(PulseCaptureAccess, OnlyAMicrophoneTheServerListsIsGranted) {
    using Platform::Linux::PulseCaptureAccess;
    using Platform::Linux::PulseDevice;
    using Platform::Linux::PulseSnapshot;
    const auto source = [](const char* name) {
        PulseDevice device;
        device.isSource = true;
        device.name = name;
        return device;
    };
    // Leaves isSource at its default, which is what sets a sink apart from a source of the same
    // name.
    const auto sink = [](const char* name) {
        PulseDevice device;
        device.name = name;
        return device;
    };
    // A snapshot holds the default source's name, the default sink's name and the devices. The
    // default itself must be a listed source: in the third row a microphone is present, yet the
    // default is the monitor, so the answer is no.
    const std::tuple<const char*, PulseSnapshot, bool> cases[] = {
        {"a microphone", {"mic", "speakers", {source("mic"), sink("speakers")}}, true},
        {"only the speakers' monitor", {"speakers.monitor", "speakers", {sink("speakers")}}, false},
        {"a monitor beside a microphone",
         {"speakers.monitor", "speakers", {source("mic"), sink("speakers")}},
         false},
        {"a sink's name, not a source", {"speakers", "speakers", {sink("speakers")}}, false},
        {"no default at all", {"", "", {source("mic")}}, false},
        {"nothing", {}, false},
    };
    for (const auto& [name, snapshot, granted] : cases)
        EXPECT_EQ(PulseCaptureAccess::defaultIsMicrophone(snapshot), granted) << name;
}

TEST(PulseDevices, AnOutputIsTheSpeakerOnlyWhenItsPortOrFormFactorSaysSo) {
    struct Case {
        PulseDeviceFacts facts;
        std::optional<std::uint32_t> source;
    };
    // The port decides before the form factor: an internal device with a headphones port is
    // headphones. "internal" alone does not say speaker, so that row expects no data source at
    // all.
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

// Builds one RIFF chunk. The id must have four characters, since exactly four bytes are read from
// it. The size counts the body without its padding: "odd" stores 3 but takes 4 bytes. The size is
// copied in the host's byte order, which matches RIFF on a little-endian machine.
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray out(id, 4);
    const auto size = static_cast<std::uint32_t>(body.size());
    out.append(reinterpret_cast<const char*>(&size), 4);
    return out + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// Bytes 8 to 13, the byte rate and block alignment, stay zero, so these tests need a parser that
// does not depend on them.
QByteArray format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                  std::uint16_t bits) {
    QByteArray body(16, '\0');
    std::memcpy(body.data(), &tag, 2);
    std::memcpy(body.data() + 2, &channels, 2);
    std::memcpy(body.data() + 4, &rate, 4);
    std::memcpy(body.data() + 14, &bits, 2);
    return chunk("fmt ", body);
}

QByteArray riff(const QByteArray& chunks) {
    // The RIFF size also covers the four bytes of "WAVE".
    const auto size = static_cast<std::uint32_t>(chunks.size() + 4);
    return QByteArray("RIFF") + QByteArray(reinterpret_cast<const char*>(&size), 4) + "WAVE" +
           chunks;
}

TEST(WavFile, ReadsSixteenBitAndFloatFilesPastOtherChunks) {
    const float floats[] = {0.5F, -0.25F};
    // Full scale is 32768, so 16384 reads as 0.5 and -8192 as -0.25.
    const std::int16_t shorts[] = {16384, -8192, 0, 32767};
    // The three-byte LIST chunk comes first, so the format is found only if the parser also steps
    // over the padding byte.
    const auto floatFile =
        riff(chunk("LIST", "odd") + format(3, 1, 8000, 32) +
             chunk("data", QByteArray(reinterpret_cast<const char*>(floats), 8)));
    const auto shortFile =
        riff(format(1, 2, 44100, 16) +
             chunk("data", QByteArray(reinterpret_cast<const char*>(shorts), 8)));

    const auto read = Platform::parseWav(floatFile);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->sampleRate, 8000U);
    EXPECT_EQ(read->samples, (std::vector<float>{0.5F, -0.25F}));
    const auto stereo = Platform::parseWav(shortFile);
    ASSERT_TRUE(stereo.has_value());
    EXPECT_EQ(stereo->channels, 2);
    // Eight bytes at two channels of two bytes each make two frames.
    EXPECT_EQ(stereo->frames(), 2U);
    EXPECT_FLOAT_EQ(stereo->samples[0], 0.5F);
    EXPECT_FLOAT_EQ(stereo->samples[1], -0.25F);

    const auto roundTrip = Platform::parseWav(Platform::encodeWav(*stereo));
    ASSERT_TRUE(roundTrip.has_value());
    EXPECT_EQ(roundTrip->sampleRate, 44100U);
    // The tolerance is about one 16-bit step, which leaves room for rounding when the samples are
    // encoded.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(roundTrip->samples[i], stereo->samples[i], 1.0 / 32767);
}

TEST(WavFile, RefusesWhatItCannotPlay) {
    // The same data follows each format below, so a refusal comes from the format and not from the
    // samples.
    const QByteArray data = chunk("data", QByteArray(8, '\0'));
    EXPECT_FALSE(Platform::parseWav("not a wave file"));
    EXPECT_FALSE(Platform::parseWav(riff(data))) << "no format before the data";
    EXPECT_FALSE(Platform::parseWav(riff(format(1, 1, 8000, 24) + data))) << "24-bit";
    EXPECT_FALSE(Platform::parseWav(riff(format(2, 1, 8000, 16) + data))) << "compressed";
    EXPECT_FALSE(Platform::parseWav(riff(format(1, 0, 8000, 16) + data))) << "no channels";
}

} // namespace

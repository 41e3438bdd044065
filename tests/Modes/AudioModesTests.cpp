#include "Dictation/Microphones.h"
#include "Modes/AudioModes.h"
#include "QtPrinters.h"
#include "SimMicrophones.h"

#include <gtest/gtest.h>

namespace T = Platform::TransportType;

namespace {

class AudioModesTest : public SimMicrophones {};

TEST_F(AudioModesTest, TheMicsListingMarksTheDefaultAndNamesTheChoice) {
    addInput(1, "Built-in Microphone", T::builtIn);
    addInput(2, "Yeti Stereo Microphone", T::usb);
    addInput(3, "Studio Display Microphone", T::displayPort);
    const auto devices = Microphones::all();
    EXPECT_EQ(AudioModes::deviceLines(devices, devices[0]),
              QStringList({"* Built-in Microphone  [built-in]  uid-1",
                           "  Yeti Stereo Microphone  [dedicated]  uid-2",
                           "  Studio Display Microphone  [wired]  uid-3"}));
    EXPECT_EQ(AudioModes::deviceLines(devices, std::nullopt).first(),
              "  Built-in Microphone  [built-in]  uid-1");
    EXPECT_EQ(AudioModes::lidLine(devices, true, devices[0]),
              "lid closed: true; Automatic would use: Yeti Stereo Microphone");
    EXPECT_EQ(AudioModes::lidLine({}, false, std::nullopt),
              "lid closed: false; Automatic would use: the system default");
}

} // namespace

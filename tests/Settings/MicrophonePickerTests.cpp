/*
 * Checks the two things the picker derives from the connected devices and the stored id: the hint
 * under the choice and the list of items. An empty id means Automatic, whose hint depends on the
 * last argument.
 */
#include "QtPrinters.h"
#include "Settings/MicrophonePicker.h"
#include "SettingsPanesFixture.h"

#include <gtest/gtest.h>

namespace {

class MicrophonePickerTest : public SettingsPanesFixture {};

TEST_F(MicrophonePickerTest, MicrophoneHintsAndTheChosenMicThatIsGone) {
    using Microphones::Device;
    Device wired{1, "usb", "USB Mic", false, false, true};
    Device headset{2, "bt", "Headset", false, true, false};
    const std::vector devices{wired, headset};
    using P = MicrophonePicker;
    EXPECT_EQ(P::hint(devices, "bt", true),
              "Headphones switch to call-quality sound while their mic is on.");
    EXPECT_EQ(P::hint(devices, "usb", true), "Always this mic, when it’s connected.");
    // An id that is not among the devices gets the general hint, even if it belonged to a headset.
    EXPECT_EQ(P::hint({}, "bt", true), "Always this mic, when it’s connected.");
    EXPECT_EQ(P::hint(devices, "", true),
              "A mic you plugged in, otherwise this computer's mic. With the lid closed, your "
              "Bluetooth headset.");
    EXPECT_EQ(P::hint(devices, "", false),
              "A Bluetooth headset when it’s on, this computer’s mic when it’s not.");

    using Items = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(P::items(devices, "usb"),
              (Items{{"Automatic", ""}, {"USB Mic", "usb"}, {"Headset", "bt"}}));
    EXPECT_EQ(P::items({wired}, "bt"),
              (Items{{"Automatic", ""}, {"USB Mic", "usb"}, {"Chosen mic (not connected)", "bt"}}));
    EXPECT_EQ(P::items({wired}, ""), (Items{{"Automatic", ""}, {"USB Mic", "usb"}}));
}

} // namespace

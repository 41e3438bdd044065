#include "Platform/Linux/VirtualKeyCodes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(VirtualKeyCodesTest, KeysMapToTheXKeycodesAtTheSamePosition) {
    // X keycodes of a PC keyboard under the evdev rules.
    const std::vector<std::pair<std::uint16_t, unsigned>> cases{
        {0, 38},   {12, 24},   {36, 36},  {49, 65},  {53, 9},
        {122, 67}, {126, 111}, {55, 133}, {61, 108}, {62, 105}};
    for (const auto& [keyCode, xKeycode] : cases)
        EXPECT_EQ(Platform::Linux::xKeycodeFor(keyCode), xKeycode) << keyCode;
    EXPECT_FALSE(Platform::Linux::xKeycodeFor(63)) << "a PC keyboard has no Fn key for X";
}

} // namespace

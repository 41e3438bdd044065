/*
 * Checks the translation of the program's key codes into X keycodes against a table of samples,
 * and that a key X has no keycode for yields a result that tests false.
 */
#include "Platform/KeyCodes.h"
#include "Platform/Linux/VirtualKeyCodes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

namespace KeyCode = Platform::KeyCode;

// Under the evdev rules an X keycode is the Linux kernel's key code plus 8: Escape is 1 there and
// 9 here, A is 30 there and 38 here. A new row can be worked out the same way.
TEST(VirtualKeyCodesTest, KeysMapToTheXKeycodesAtTheSamePosition) {
    // X keycodes of a PC keyboard under the evdev rules.
    const std::vector<std::pair<std::uint16_t, unsigned>> cases{{KeyCode::a, 38},
                                                                {KeyCode::q, 24},
                                                                {KeyCode::returnKey, 36},
                                                                {KeyCode::space, 65},
                                                                {KeyCode::escape, 9},
                                                                {KeyCode::f1, 67},
                                                                {KeyCode::up, 111},
                                                                {KeyCode::leftCommand, 133},
                                                                {KeyCode::rightOption, 108},
                                                                {KeyCode::rightControl, 105}};
    for (const auto& [keyCode, xKeycode] : cases)
        EXPECT_EQ(Platform::Linux::xKeycodeFor(keyCode), xKeycode) << keyCode;
    EXPECT_FALSE(Platform::Linux::xKeycodeFor(KeyCode::fn)) << "a PC keyboard has no Fn key for X";
}

} // namespace

#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"
#include "Platform/ModifierKeys.h"

#include <bit>
#include <gtest/gtest.h>

namespace {

namespace Flag = Platform::EventFlag;
namespace KeyCode = Platform::KeyCode;

TEST(ModifierKeys, EveryKeyOfTheModifierRangeAndNoOtherIsOne) {
    for (auto keyCode = KeyCode::firstModifier; keyCode <= KeyCode::lastModifier; ++keyCode)
        EXPECT_NE(Platform::ModifierKeys::find(keyCode), nullptr) << keyCode;
    for (const auto keyCode : {KeyCode::space, KeyCode::escape, KeyCode::v, KeyCode::f1})
        EXPECT_EQ(Platform::ModifierKeys::find(keyCode), nullptr) << keyCode;
}

// A family the keyboard has on both sides is two keys with its flag and a device bit each, and
// either key names both bits; Fn sets its flag without a side, Caps Lock neither.
TEST(ModifierKeys, TwoSidesOfAFamilyShareItsFlag) {
    for (auto keyCode = KeyCode::firstModifier; keyCode <= KeyCode::lastModifier; ++keyCode) {
        const auto* key = Platform::ModifierKeys::find(keyCode);
        ASSERT_NE(key, nullptr);
        const std::uint64_t sides = Platform::ModifierKeys::bothSides(keyCode);
        if (!key->side) {
            EXPECT_EQ(sides, 0u) << keyCode;
            continue;
        }
        EXPECT_EQ(std::popcount(sides), 2) << keyCode;
        EXPECT_EQ(std::popcount(key->family), 1) << keyCode;
        const auto otherSide = sides & ~key->side;
        int others = 0;
        for (auto other = KeyCode::firstModifier; other <= KeyCode::lastModifier; ++other)
            if (Platform::ModifierKeys::find(other)->side == otherSide) {
                ++others;
                EXPECT_EQ(Platform::ModifierKeys::find(other)->family, key->family) << keyCode;
            }
        EXPECT_EQ(others, 1) << keyCode;
    }
    EXPECT_EQ(Platform::ModifierKeys::find(KeyCode::fn)->family, Flag::secondaryFn);
    EXPECT_EQ(Platform::ModifierKeys::find(KeyCode::capsLock)->family, 0u);
}

} // namespace

/*
 * Checks how a colour's channels, given as fractions of 1, become whole numbers from 0 to 255.
 */
#include "Modes/FaceSelfTests.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

TEST(SelfTestBytes, RoundsHalvesAwayFromZeroAndRefusesWhatIsNoNumber) {
    using Bytes = std::optional<std::array<int, 3>>;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // 0.5 * 255 is 127.5, which must give 128, and 0.933 * 255 is 237.9, so cutting off would give
    // 237. One channel without a finite value refuses the whole colour.
    const std::pair<RGB, Bytes> cases[] = {
        {{0.5, 0, 1}, std::array{128, 0, 255}},
        {{203 / 255.0, 235 / 255.0, 188 / 255.0}, std::array{203, 235, 188}},
        {{0.988, 0.961, 0.933}, std::array{252, 245, 238}},
        {{nan, 0, 0}, std::nullopt},
        {{0, inf, 0}, std::nullopt},
        {{0, 0, -inf}, std::nullopt},
    };
    for (const auto& [color, expected] : cases)
        EXPECT_EQ(SelfTests::bytes(color), expected) << color.r << " " << color.g << " " << color.b;
}

} // namespace

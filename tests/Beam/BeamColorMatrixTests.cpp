/*
 * Checks the 3 by 3 colour matrices, stored row by row, against worked values for hue, brightness
 * and saturation.
 */
#include "Beam/BeamColorMatrix.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(BeamColorMatrixTest, ComposedTurnsScalesAndSaturates) {
    using BeamColorMatrix::composed;
    EXPECT_EQ(composed(0, 1, 1), BeamColorMatrix::identity);
    // Without saturation each row holds the same luminance weights, so all three channels come out
    // equal.
    const auto grey = composed(0, 1, 0);
    for (int row = 0; row < 3; ++row) {
        EXPECT_FLOAT_EQ(grey[3 * row], 0.213f);
        EXPECT_FLOAT_EQ(grey[3 * row + 1], 0.715f);
        EXPECT_FLOAT_EQ(grey[3 * row + 2], 0.072f);
    }
    const auto turned = composed(180, 1, 1);
    EXPECT_NEAR(turned[0], -0.574, 1e-3);
    EXPECT_NEAR(turned[1], 1.430, 1e-3);
    EXPECT_NEAR(turned[2], 0.144, 1e-3);
    // Brightness multiplies the saturated matrix: (0.213 + 0.787 * 1.4) * 1.4 = 1.84072.
    const auto vivid = composed(0, 1.4, 1.4);
    EXPECT_NEAR(vivid[0], 1.84072, 1e-5);
    EXPECT_NEAR(vivid[1], -0.4004, 1e-5);
    EXPECT_NEAR(vivid[2], -0.04032, 1e-5);
    for (const float element : composed(77, 0, 1.8))
        EXPECT_EQ(element, 0);
    // The saturate matrix is on the left.
    const auto product =
        BeamColorMatrix::multiply(BeamColorMatrix::saturate(0), BeamColorMatrix::hueRotate(90));
    // This is the first row of the left matrix times the first column of the right one, elements
    // 0, 3 and 6.
    EXPECT_NEAR(product[0],
                0.213 * BeamColorMatrix::hueRotate(90)[0] +
                    0.715 * BeamColorMatrix::hueRotate(90)[3] +
                    0.072 * BeamColorMatrix::hueRotate(90)[6],
                1e-12);
}

} // namespace

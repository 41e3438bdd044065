/*
 * Pins the neutral tuning's values and checks that changing coreBlur alone makes a tuning unequal
 * to it.
 */
#include "Beam/BeamTuning.h"

#include <gtest/gtest.h>

namespace {

TEST(BeamTuningTest, NoneIsTheNeutralTuning) {
    EXPECT_EQ(BeamTuning::none,
              (BeamTuning{1, 1, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1}));
    BeamTuning changed = BeamTuning::none;
    changed.coreBlur = 0;
    EXPECT_NE(changed, BeamTuning::none);
}

} // namespace

/*
 * Checks the ease-out curve by value: exact at 0 and 1, held there for input outside that range,
 * and above the straight line and rising in between.
 */
#include "Ui/OpacityFade.h"

#include <gtest/gtest.h>

namespace {

TEST(OpacityFadeCurve, EaseOutStartsFastAndEndsExactly) {
    EXPECT_DOUBLE_EQ(OpacityFade::eased(0), 0);
    EXPECT_DOUBLE_EQ(OpacityFade::eased(1), 1);
    EXPECT_DOUBLE_EQ(OpacityFade::eased(2), 1);
    EXPECT_DOUBLE_EQ(OpacityFade::eased(-1), 0);
    double last = 0;
    for (double t = 0.1; t < 1; t += 0.1) {
        EXPECT_GT(OpacityFade::eased(t), t) << t;
        EXPECT_GT(OpacityFade::eased(t), last) << t;
        last = OpacityFade::eased(t);
    }
}

} // namespace

#include "Settings/ShortcutPane.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortcutRecorderPulse, TheSymbolFadesToItsLowestMidwayAndBack) {
    const std::pair<double, double> cases[] = {{0, 1}, {0.25, 0.675}, {0.5, 0.35},
                                               {1, 1}, {1.5, 0.35},   {-1, 1}};
    for (const auto& [seconds, opacity] : cases)
        EXPECT_NEAR(ShortcutRecorder::pulseOpacity(seconds * ShortcutRecorder::pulseSeconds),
                    opacity, 1e-9)
            << seconds;
}

} // namespace

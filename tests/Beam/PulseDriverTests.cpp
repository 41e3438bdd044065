/*
 * Checks oscillator sampling at chosen times, including duplicate names and a zero period.
 */
#include "Beam/PulseDriver.h"

#include <gtest/gtest.h>

namespace {

BeamSpec::PulseThemeSection section(std::vector<BeamSpec::Oscillator> oscillators) {
    return {std::move(oscillators), 0.5};
}

TEST(PulseDriverTest, OscillatorsStretchWithTheDurationAndTheLaterOneWins) {
    // A factor of 2 stretches the 2.3 s period to 4.6 s, so the peak of 1.4 falls at 2.3.
    const auto wide = section({{"bw2", 1, 1.4, 2.3, 0, "x"}});
    for (const auto& [t, value] : {std::pair{0.0, 1.0}, {2.3, 1.4}, {4.6, 1.0}})
        EXPECT_NEAR(PulseDriver::sample(wide, t, 2).at("bw2"), value, 1e-12) << t;
    const auto twice = section({{"bgh", 1, 2, 1, 0, "x"}, {"bgh", 5, 5, 1, 0, "x"}});
    EXPECT_EQ(PulseDriver::sample(twice, 0.3, 1).at("bgh"), 5);
    // The delay stretches too: 0.5 * 2 = 1, so at time 1 the cycle is just starting.
    const auto delayed = section({{"bx1", 0, 10, 2, 0.5, "px"}});
    EXPECT_NEAR(PulseDriver::sample(delayed, 1, 2).at("bx1"), 0, 1e-12);
    // A period of 0 gives no value rather than NaN.
    EXPECT_TRUE(PulseDriver::sample(section({{"bw1", 1, 2, 0, 0, "x"}}), 1, 1).empty());
}

} // namespace

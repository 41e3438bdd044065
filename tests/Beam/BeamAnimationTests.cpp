/*
 * Pins the numbers behind the beam's motion: the easing curves, the sampling of keyframe tables
 * and the values of a line beam at a given time. The tests build on each other, as eased keyframes
 * and the breathe value are expected to agree with cssEaseInOut.
 */
#include "Beam/BeamAnimation.h"
#include "Beam/BeamTypes.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(BeamAnimationTest, EasesBisectTwelveTimes) {
    struct Case {
        double (*ease)(double);
        double x, y, tolerance;
    };
    const auto ease = BeamAnimation::cssEase;
    const auto inOut = BeamAnimation::cssEaseInOut;
    // Inputs outside 0 to 1 must give the end values exactly, hence the zero tolerance there.
    for (const Case& c : std::vector<Case>{{ease, 0, 0, 0},
                                           {ease, -0.5, 0, 0},
                                           {ease, 1, 1, 0},
                                           {ease, 2, 1, 0},
                                           {ease, 0.5, 0.802418, 1e-6},
                                           {ease, 0.25, 0.408548, 1e-6},
                                           {inOut, 0.25, 0.129132, 1e-6},
                                           // The bracket closes in from below: not 0.5.
                                           {inOut, 0.5, 0.499817, 1e-6}})
        EXPECT_NEAR(c.ease(c.x), c.y, c.tolerance) << c.x;
    // The exact curve passes through 0.5 at its middle. This bound fails if the solver is made
    // more precise, which would shift the pinned values.
    EXPECT_LT(inOut(0.5), 0.4999);
}

TEST(BeamAnimationTest, KeyframesHoldTheirEndsAndEaseOnlyWhenAsked) {
    // A row is a percentage and a value, while the phase is a fraction. Phase 0.25 lies halfway
    // between rows 0 and 50, so it gives 0.5, or cssEaseInOut(0.5) when eased.
    const BeamSpec::Rows wave{{0, 0}, {50, 1}, {100, 0}};
    // Before the first row and after the last, the nearest row's value holds: 3 at phase 0.1 and 7
    // at 0.8.
    const BeamSpec::Rows late{{20, 3}, {60, 7}};
    struct Case {
        const BeamSpec::Rows* table;
        double phase;
        bool eased;
        double value;
    };
    const BeamSpec::Rows one{{40, 9}};
    const BeamSpec::Rows empty;
    // Without the row {50}, phase 0.5 lies halfway between 1 and 3, which gives 2.
    const BeamSpec::Rows shortRow{{0, 1}, {50}, {100, 3}};
    for (const Case& c : std::vector<Case>{{&wave, 0.25, false, 0.5},
                                           {&wave, 0.25, true, 0.499817},
                                           {&wave, 0.75, false, 0.5},
                                           {&wave, 0, false, 0},
                                           {&wave, 1.2, false, 0},
                                           {&wave, std::nan(""), false, 0},
                                           {&late, 0.1, false, 3},
                                           {&late, 0.8, false, 7},
                                           {&one, 0.9, true, 9},
                                           {&empty, 0.5, false, 0},
                                           // A row too short to read is passed over.
                                           {&shortRow, 0.5, false, 2}})
        EXPECT_NEAR(BeamAnimation::sampleKeyframes(*c.table, c.phase, c.eased), c.value, 1e-6)
            << c.phase;
}

TEST(BeamAnimationTest, LineTablesRunOnTheirOwnCycles) {
    BeamSpec::KeyframeTables tables;
    tables.travel.x = {{0, 0}, {100, 1}};
    tables.travel.w = {{0, 2}, {100, 4}};
    tables.edgeFade = {{0, 0}, {100, 1}};
    tables.breathe = {{0, 0}, {100, 1}};
    tables.spike = {{0, 0}, {100, 1}};
    tables.spike2 = {{0, 5}};
    tables.durationScale = {1, 2, 1, 1, 1};
    // Time 5 in a cycle of 4 is phase 0.25, so travelW is 2 + 0.25 * 2 = 2.5. The scale of 2
    // stretches edgeFade's cycle to 8, and 5 / 8 = 0.625.
    const auto at5 = BeamAnimation::lineFrameValues(tables, 5, 4);
    EXPECT_DOUBLE_EQ(at5.travelX, 0.25);
    EXPECT_DOUBLE_EQ(at5.travelW, 2.5);
    EXPECT_DOUBLE_EQ(at5.edgeFade, 0.625); // its cycle lasts 8 s
    EXPECT_NEAR(at5.breathe, BeamAnimation::cssEaseInOut(0.25), 1e-12);
    EXPECT_DOUBLE_EQ(at5.spike2, 5);
    // A whole cycle wraps to the first row instead of resting on the last.
    EXPECT_DOUBLE_EQ(BeamAnimation::lineFrameValues(tables, 4, 4).travelX, 0);
}

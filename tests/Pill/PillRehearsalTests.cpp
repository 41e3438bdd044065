/*
 * Checks a pill input that is computed from time alone. The voice function gives a level for a
 * moment, and input places it in a repeating loop counted from a start time. The tests sample both
 * sides of the loop's boundaries, so a shifted limit shows up at once.
 */
#include "Pill/PillRehearsal.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Phase = AppState::Phase;

TEST(PillRehearsalVoice, BurstsAndSilences) {
    struct Case {
        double x;
        double level;
    };
    // For x = 0.9 the sines take 0.9 * 9.5 = 8.55 and 0.9 * 2.3 = 2.07. The result is about 0.971,
    // so the cap at 1 is not reached.
    const double at09 = std::min(
        (0.45 * std::abs(std::sin(8.55)) * (0.3 * std::sin(2.07) + 0.7) + 0.55) * 1.1, 1.0);
    for (const auto& c :
         {Case{0, 0}, Case{0.9, at09}, Case{2.0, 0.03}, Case{2.7, 0.03}, Case{2.8, 0}}) {
        EXPECT_NEAR(PillRehearsal::voice(c.x), c.level, 1e-12) << c.x;
    }
    // Samples 0 to 30 in steps of 0.01 to catch a level out of range between the hand-picked
    // points.
    for (int i = 0; i <= 3000; ++i) {
        const double level = PillRehearsal::voice(i * 0.01);
        EXPECT_LE(level, 1) << i;
        EXPECT_GE(level, 0) << i;
    }
}

TEST(PillRehearsalInput, SevenSecondLoopOfSpeakingThinkingAndRest) {
    struct Case {
        double at;
        Phase phase;
        bool presented;
    };
    const double start = 100;
    // Within a round of 7, listening lasts until 4.4, transcribing follows, and the pill is hidden
    // from 6.2. Time 114.5 is 14.5 after the start, which is 0.5 into the third round.
    for (const auto& c :
         {Case{100, Phase::listening, true}, Case{104.39, Phase::listening, true},
          Case{104.4, Phase::transcribing, true}, Case{106.19, Phase::transcribing, true},
          Case{106.2, Phase::transcribing, false}, Case{106.99, Phase::transcribing, false},
          Case{107, Phase::listening, true}, Case{114.5, Phase::listening, true}}) {
        const PillInput in = PillRehearsal::input(c.at, start);
        EXPECT_EQ(in.phase, c.phase) << c.at;
        EXPECT_EQ(in.presented, c.presented) << c.at;
        EXPECT_FALSE(in.latched);
        EXPECT_FALSE(in.errorMessage || in.pausedFor || in.celebrating || in.notice);
        if (c.phase == Phase::transcribing) {
            EXPECT_EQ(in.level, 0);
        }
    }
    EXPECT_EQ(PillRehearsal::input(100, 100).level, 0);
    // The level pattern repeats exactly with the loop.
    for (const double c : {0.3, 1.1, 2.9, 4.0})
        EXPECT_NEAR(PillRehearsal::input(100 + c, 100).level,
                    PillRehearsal::input(107 + c, 100).level, 1e-9);
    // Before the start: listening, with the level of a negative time.
    const PillInput early = PillRehearsal::input(99.5, 100);
    EXPECT_EQ(early.phase, Phase::listening);
    EXPECT_DOUBLE_EQ(early.level, PillRehearsal::voice(-0.5));
}

} // namespace

/*
 * Checks which pill input a stage moment yields at given times, and that its stored name survives
 * a round trip. A table pairs each moment and elapsed time with the expected phase, level and
 * flags, and one loop feeds it through input() with the start held at 10 s.
 */
#include "Pill/StageMoment.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Phase = AppState::Phase;

struct Expected {
    StageMoment::Case moment;
    double at;
    Phase phase;
    double level;
    bool latched;
    bool presented;
};

// The voice level expected 0.9 s in, where 8.55 is 0.9 * 9.5 and 2.07 is 0.9 * 2.3. It is written
// out here so that the test doesn't take its expectation from the code it checks.
const double spokenAt09 =
    (std::abs(std::sin(8.55)) * 0.45 * (0.3 * std::sin(2.07) + 0.7) + 0.55) * 1.1;

} // namespace

// Times are 10 s after a start of 10 s, so an input that ignored the start would differ.
TEST(StageMoment, EachMomentPlaysItsTimelineFromItsStart) {
    // The loop is hidden at 6.21 s and listening again at 7 s, while thinking is still shown at
    // 6.5 s because it has no such exit.
    const std::vector<Expected> cases{
        {StageMoment::loop, 0, Phase::listening, 0, false, true},
        {StageMoment::loop, 2.0, Phase::listening, 0.03, false, true},
        {StageMoment::loop, 4.4, Phase::transcribing, 0, false, true},
        {StageMoment::loop, 6.21, Phase::transcribing, 0, false, false},
        {StageMoment::loop, 7, Phase::listening, 0, false, true},
        {StageMoment::talking, 0, Phase::listening, 0, false, true},
        {StageMoment::talking, 0.9, Phase::listening, spokenAt09, false, true},
        {StageMoment::talking, 2.0, Phase::listening, 0.03, false, true},
        {StageMoment::handsFree, 0.9, Phase::listening, spokenAt09, true, true},
        {StageMoment::thinking, 0, Phase::transcribing, 0, false, true},
        {StageMoment::thinking, 6.5, Phase::transcribing, 0, false, true},
    };
    for (const auto& c : cases) {
        const auto in = StageMoment{c.moment}.input(10 + c.at, 10);
        const auto label =
            StageMoment{c.moment}.rawValue().toStdString() + " at " + std::to_string(c.at);
        EXPECT_EQ(in.phase, c.phase) << label;
        EXPECT_NEAR(in.level, c.level, 1e-9) << label;
        EXPECT_EQ(in.latched, c.latched) << label;
        EXPECT_EQ(in.presented, c.presented) << label;
        EXPECT_FALSE(in.errorMessage || in.pausedFor || in.celebrating || in.notice) << label;
    }
    // Guards the formula above with a plain number: roughly 0.883 before the final factor 1.1,
    // 0.971 after it.
    EXPECT_NEAR(spokenAt09, 0.971, 0.001);
}

TEST(StageMoment, StoredNamesAreTheCaseNames) {
    for (const auto& [moment, raw] :
         std::vector<std::pair<StageMoment::Case, QString>>{{StageMoment::loop, "loop"},
                                                            {StageMoment::talking, "talking"},
                                                            {StageMoment::handsFree, "handsFree"},
                                                            {StageMoment::thinking, "thinking"}}) {
        EXPECT_EQ(StageMoment{moment}.rawValue(), raw);
        EXPECT_EQ(StageMoment::fromRawValue(raw), StageMoment{moment});
    }
    // Stored names match by exact case, so a capital letter yields no moment.
    EXPECT_EQ(StageMoment::fromRawValue("Talking"), std::nullopt);
}

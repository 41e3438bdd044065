#include "Orb/OrbEngine.h"
#include "QtPrinters.h"
#include "Runtime/VirtualScheduler.h"

#include <gtest/gtest.h>

namespace {

OrbPreset withOptions(std::map<QString, double> opts) {
    return {1, std::move(opts)};
}

TEST(OrbPresetResolve, SmallTableBelowFortyPointsLargeFromForty) {
    const auto small = OrbPreset::resolve(OrbState::connecting, 39.99);
    EXPECT_DOUBLE_EQ(small.speed, 6.63);
    EXPECT_DOUBLE_EQ(small.opt("nodeN", 0), 8);
    const auto large = OrbPreset::resolve(OrbState::connecting, 40);
    EXPECT_DOUBLE_EQ(large.speed, 3.315);
    EXPECT_DOUBLE_EQ(large.opt("nodeN", 0), 41);
    EXPECT_DOUBLE_EQ(large.opt("absent", 7.5), 7.5);
}

TEST(OrbStateNames, RoundTripAndRejectOthers) {
    for (const auto state : allOrbStates)
        EXPECT_EQ(orbStateFromRaw(orbStateRaw(state)), state);
    EXPECT_EQ(orbStateFromRaw("Connecting"), std::nullopt);
    EXPECT_EQ(orbStateFromRaw(""), std::nullopt);
}

TEST(OrbFinalize, DropsFaintDotsRaisesRadiiAndKeepsTieOrder) {
    const std::vector<OrbDot> dots{
        {1, 0, 0.5, 0.1, 0, 0.02}, // kept at exactly the threshold, radius raised
        {2, 0, 0.1, 1, 0, 0.0199}, // dropped
        {3, 0, -1, 2, 0, 1},       // farthest: first
        {4, 0, 0.5, 3, 0, 1},      // ties with the first dot: stays after it
    };
    const auto kept = OrbEngine::finalize(dots, 0.3);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].x, 3);
    EXPECT_EQ(kept[1].x, 1);
    EXPECT_DOUBLE_EQ(kept[1].r, 0.3);
    EXPECT_EQ(kept[2].x, 4);
}

TEST(OrbWave, EnergyIsClampedAndPolesAreSingleDots) {
    const auto preset = OrbPreset::resolve(OrbState::listening, 64);
    EXPECT_EQ(OrbEngine::wave(64, 3.3, preset, 5), OrbEngine::wave(64, 3.3, preset, 1));
    EXPECT_EQ(OrbEngine::wave(64, 3.3, preset, -1), OrbEngine::wave(64, 3.3, preset, 0));

    // Two rings: both are poles, each a single dot.
    EXPECT_EQ(OrbEngine::wave(64, 0, withOptions({{"rings", 1}, {"lonDensity", 40}}), 0).size(),
              2u);
    // A ring whose count rounds to 0 still gets one dot: 3 rings of which only the equator is
    // not a pole, with density 0.4 -> round(0.4) = 0 -> 1.
    EXPECT_EQ(OrbEngine::wave(64, 0, withOptions({{"rings", 2}, {"lonDensity", 0.4}}), 0).size(),
              3u);
    // Halves round away from zero: the equator of 2 rings with density 2.5 holds 3 dots.
    EXPECT_EQ(OrbEngine::wave(64, 0, withOptions({{"rings", 2}, {"lonDensity", 2.5}}), 0).size(),
              5u);
}

TEST(OrbWeb, LinesKeepPairOrderAndAreNeverFaint) {
    const auto preset = OrbPreset::resolve(OrbState::connecting, 64);
    const auto frame = OrbEngine::web(64, 12.5, preset);
    ASSERT_FALSE(frame.lines.empty());
    for (const auto& line : frame.lines)
        EXPECT_GE(line.a, 0.02);
    // Node dots always come; signals only when their two nodes differ.
    EXPECT_GE(frame.dots.size(), 41u);
    EXPECT_LE(frame.dots.size(), 41u + 7u);
    for (size_t i = 1; i < frame.dots.size(); ++i)
        EXPECT_LE(frame.dots[i - 1].z, frame.dots[i].z);
}

TEST(OrbRibbon, SingleLaneWhenLanesRoundToOneOrLessAndFaceOnTiltIsFixed) {
    const auto single = OrbEngine::ribbon(
        64, 1, withOptions({{"lanes", 1}, {"bandMul", 0.4}, {"ghostN", 0}, {"segs", 10}}));
    EXPECT_EQ(single.size(), 10u);
    const auto breathing = OrbPreset::resolve(OrbState::breathing, 64);
    // With the band's tilt fixed and no spin, the frame repeats with the waves' shared period.
    const auto a = OrbEngine::ribbon(64, 0, breathing);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(OrbEngine::ribbon(64, 0, breathing), a);
}

TEST(OrbClock, AnimationTimeCountsFromTheReferenceDateTimesTheScale) {
    Runtime::setScheduler(std::make_unique<Runtime::Sim::VirtualScheduler>(
        QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC)));
    EXPECT_DOUBLE_EQ(OrbClock::sinceOrigin(), 10);
    OrbClock::setTimeScale(0.25);
    EXPECT_DOUBLE_EQ(OrbClock::animationTime(), 2.5);
    OrbClock::setTimeScale(1);
    Runtime::setScheduler(nullptr);
}

} // namespace

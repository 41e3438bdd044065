/*
 * Runs a tile's state on virtual time, without a widget. A new tile plays, settles by itself and
 * then holds the animation time it stopped at; hovering sets it going again, and leaving freezes
 * it at once. A click goes either to the tile's action or, when it has a lock, to the locked
 * callback, and the fixture counts both.
 */
#include "Install.h"
#include "Orb/OrbEngine.h"
#include "Runtime/VirtualScheduler.h"
#include "Settings/CompactCount.h"
#include "Settings/LookTileState.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class LookTileStateTest : public ::testing::Test {
public:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        // The tile goes first, while the scheduler it was made under is still installed.
        tile.reset();
        QLocale::setDefault(QLocale::system());
        Runtime::setScheduler(nullptr);
    }

    // Replaces the fixture's tile, so a reference from an earlier call must not be used
    // afterwards. A word count gives the tile a lock; without one it is open.
    LookTileState& made(std::optional<int> lockWords = {}) {
        TileSpec spec{"Orbits",
                      PillLook{},
                      StageMoment{StageMoment::thinking},
                      false,
                      std::nullopt,
                      64,
                      [this] {
                          ++actions;
                      }};
        if (lockWords)
            spec.lock = Milestone{*lockWords, "Orbits", {}, {}, {}, {}, {}, {}, {}};
        tile = std::make_unique<LookTileState>(spec, [this] { ++lockedClicks; });
        return *tile;
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    std::unique_ptr<LookTileState> tile;
    int actions = 0;
    int lockedClicks = 0;
};

TEST_F(LookTileStateTest, ANewTilePlaysThenRestsOnTheMomentItSettled) {
    LookTileState& state = made();
    EXPECT_EQ(state.frozenAt(), std::nullopt);
    EXPECT_DOUBLE_EQ(state.frameInterval(), 1.0 / 30);
    clock->advance(1.6);
    const double settledAt = OrbClock::animationTime();
    ASSERT_TRUE(state.frozenAt().has_value());
    EXPECT_DOUBLE_EQ(*state.frozenAt(), settledAt);
    // A resting tile asks for a frame once a minute instead of 30 times a second.
    EXPECT_DOUBLE_EQ(state.frameInterval(), 60);
    clock->advance(5);
    EXPECT_DOUBLE_EQ(state.time(), settledAt);
}

TEST_F(LookTileStateTest, AHoveredTileKeepsPlayingAndFreezesWhenThePointerLeaves) {
    LookTileState& state = made();
    clock->advance(1.0);
    // Hovering begins before the tile settles, and by 3.0 s an untouched one would have been
    // resting.
    state.setHovering(true);
    clock->advance(2.0);
    EXPECT_EQ(state.frozenAt(), std::nullopt);
    EXPECT_DOUBLE_EQ(state.time(), OrbClock::animationTime());
    state.setHovering(false);
    const double leftAt = OrbClock::animationTime();
    EXPECT_EQ(state.frozenAt(), leftAt);
    clock->advance(1.0);
    state.setHovering(true);
    EXPECT_EQ(state.frozenAt(), std::nullopt);
}

TEST_F(LookTileStateTest, ALockedClickNudgesAndReportsOnlyTheLock) {
    LookTileState& state = made(4000);
    state.click();
    state.click();
    EXPECT_EQ(state.nudges(), 2);
    EXPECT_EQ(lockedClicks, 2);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(state.toolTip(), "Unlocks at 4,000 words");
    EXPECT_EQ(state.accessibleValue(), "Locked");
    EXPECT_DOUBLE_EQ(state.opacity(), 0.55);
    state.setHovering(true);
    EXPECT_DOUBLE_EQ(state.opacity(), 1);
    EXPECT_DOUBLE_EQ(state.scale(), 1); // a locked tile does not grow

    // The counters belong to the fixture and carry over, while the nudges start at 0 with the new
    // state.
    LookTileState& open = made();
    open.click();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(open.nudges(), 0);
    EXPECT_EQ(open.toolTip(), "Orbits");
    open.setHovering(true);
    EXPECT_DOUBLE_EQ(open.scale(), 1.025);
}

TEST_F(LookTileStateTest, ATileGoneBeforeItSettlesLeavesNoTaskBehind) {
    int changes = 0;
    made().changed = [&] {
        ++changes;
    };
    clock->advance(1.0);
    tile.reset();
    clock->advance(5.0);
    EXPECT_EQ(changes, 0);
}

} // namespace

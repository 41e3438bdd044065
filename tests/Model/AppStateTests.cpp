/*
 * Checks the values a new AppState starts with, how pushed levels are smoothed, and that a push
 * emits the changed signal once.
 */
#include "Model/AppState.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(AppState, StartsIdleAndEmpty) {
    AppState state;
    EXPECT_EQ(state.phase(), AppState::Phase::idle);
    EXPECT_EQ(state.level(), 0);
    EXPECT_FALSE(state.latched());
    EXPECT_TRUE(state.lastText().isEmpty());
    EXPECT_FALSE(state.lastApp());
    EXPECT_FALSE(state.errorMessage());
    EXPECT_FALSE(state.pausedFor());
    EXPECT_FALSE(state.celebrating());
    EXPECT_FALSE(state.notice());
    EXPECT_FALSE(state.hotkeyListening());
}

// A push moves the level part of the way to its target: 0.7 of the gap when rising, 0.25 when
// falling. Pushing 1 twice from 0 gives 0.7, then 0.7 + 0.7 * 0.3 = 0.91. Pushing 0 twice from 1
// gives 0.75, then 0.5625.
TEST(AppState, PushLevelRisesFastAndFallsSlowly) {
    struct Case {
        const char* label;
        double start;
        std::vector<float> pushes;
        std::vector<double> levels;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases{
        {"rising", 0, {1, 1}, {0.7, 0.91}},
        {"falling", 1, {0, 0}, {0.75, 0.5625}},
        {"above one counts as one", 0, {2}, {0.7}},
        {"negative counts as zero", 1, {-3}, {0.75}},
        {"not a number counts as zero", 1, {nan}, {0.75}},
        {"equal stays", 0.4, {0.4f}, {0.4}},
    };
    for (const auto& c : cases) {
        AppState state;
        state.setLevel(c.start);
        for (size_t i = 0; i < c.pushes.size(); ++i) {
            state.pushLevel(c.pushes[i]);
            // The tolerance is needed because 0.4f is not exactly 0.4 as a double.
            EXPECT_NEAR(state.level(), c.levels[i], 1e-6) << c.label << " step " << i;
        }
    }
}

TEST(AppState, EachPushAnnouncesOneChange) {
    AppState state;
    int changes = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++changes; });
    state.pushLevel(1);
    state.pushLevel(0);
    EXPECT_EQ(changes, 2);
}

} // namespace

/*
 * Tests two command-line tools through what they print. The usage lines come from a Usage over a
 * private settings store, so a test picks the stored counts and reads back exact text. The game
 * check takes no such argument and reads the shared preferences and the installed platform
 * objects, so its fixture installs simulated ones first, captures standard output around the call,
 * and takes them out afterwards.
 */
#include "Install.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Modes/ToolModes.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimThermal.h"
#include "Platform/Sim/SimWorkspace.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(UsageModeTest, EachRungIsReachedAtItsOwnCount) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The two rows are one word apart and save the same 36 minutes, so the lock turning into a
    // tick shows that the rung is reached at exactly 2,000.
    const struct {
        int words;
        QString header;
        QString robotLine;
    } cases[] = {
        {1999, "USAGE: 1,999 words · 0-day streak · 36 min saved",
         "  🔒 2,000    Robot face + Core"},
        {2000, "USAGE: 2,000 words · 0-day streak · 36 min saved",
         "  ✓ 2,000    Robot face + Core"},
    };
    for (const auto& row : cases) {
        auto suite = std::make_shared<Platform::Sim::MemorySettingsStore>();
        suite->set("usageWords", qint64(row.words));
        const QStringList lines = ToolModes::usageLines(Usage(suite), english);
        // Stops here on a shorter list, before lines[11] could be read past its end.
        ASSERT_EQ(lines.size(), 12);
        EXPECT_EQ(lines[0], row.header);
        EXPECT_EQ(lines[5], row.robotLine);
        EXPECT_EQ(lines[1], "  ✓ 150      Happy face");
        EXPECT_EQ(lines[11], "  🔒 200,000  Galaxy + Pixels");
    }
}

TEST(UsageModeTest, AStreakAndMinutesSavedShowInPlainDigits) {
    auto suite = std::make_shared<Platform::Sim::MemorySettingsStore>();
    // Words, streak and minutes all pass 999, so a thousands separator would show in any of them;
    // the word count alone gets one.
    suite->set("usageWords", qint64(1234567));
    suite->set("usageStreak", qint64(1200));
    const QStringList lines =
        ToolModes::usageLines(Usage(suite), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(lines[0], "USAGE: 1,234,567 words · 1200-day streak · 22633 min saved");
}

class GameCheckModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        thermal = install<Platform::Sim::SimThermal>(Platform::setThermal);
        install<Platform::Sim::SimWorkspace>(Platform::setWorkspace);
        Platform::resetDefaultsRegistry();
    }
    void TearDown() override {
        Platform::setWorkspace(nullptr);
        Platform::setThermal(nullptr);
        Platform::resetDefaultsRegistry();
    }

    // A pause and no pause both return 0, so the printed line is what tells them apart.
    QString run() {
        testing::internal::CaptureStdout();
        EXPECT_EQ(ToolModes::gameCheck(), 0);
        return QString::fromStdString(testing::internal::GetCapturedStdout());
    }

    Platform::Sim::SimThermal* thermal = nullptr;
};

TEST_F(GameCheckModeTest, ReadsTheSettingsTheAppRunsWith) {
    Preferences& prefs = Preferences::shared();
    // The heat stays critical throughout, so the switch alone decides the answer.
    thermal->state = Platform::Thermal::State::critical;
    prefs.setPauseWhenHot(true);
    EXPECT_EQ(run(), "GAMECHECK: would pause for the computer running hot\n");
    prefs.setPauseWhenHot(false);
    EXPECT_EQ(run(), "GAMECHECK: nothing to pause for\n");
    prefs.setPauseWhenHot(true);
}

} // namespace

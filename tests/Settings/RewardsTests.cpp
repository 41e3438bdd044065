/*
 * Turns a stored word count and streak into what the rewards panel shows, and checks the points at
 * which that changes. A test picks its totals by writing two keys to an in-memory store before
 * Usage is built over it. The bar and preview tests need no usage and pass numbers, or a milestone
 * found by title, straight to the Rewards functions. The fixture fixes the locale, because the
 * expected texts hold grouped numbers such as 1,000.
 */
#include "Model/Usage.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Settings/Rewards.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class RewardsTest : public ::testing::Test {
public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so the system's is put back for the tests
    // that follow.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    static std::unique_ptr<Usage> usageAt(int words, int streak = 0) {
        auto defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        defaults->set("usageWords", qint64(words));
        defaults->set("usageStreak", qint64(streak));
        return std::make_unique<Usage>(defaults);
    }

    // An unknown title throws, so a renamed milestone fails its test with the missing title in the
    // message.
    static const Milestone& rung(const QString& title) {
        for (const Milestone& m : Milestone::all())
            if (m.title == title)
                return m;
        throw std::runtime_error("no rung " + title.toStdString());
    }
};

TEST_F(RewardsTest, ThePanelFollowsTheWordsFromRungToRung) {
    struct Case {
        int words;
        double fraction;
        const char* previewed;
        std::optional<QString> toGo;
        const char* accessible;
    };
    // The fraction runs from one rung to the next, not from zero: at 1,500 words, between rungs at
    // 1,000 and 2,000, it is 500 / 1,000 = 0.5. At exactly 1,000 that rung counts as reached and
    // the next one starts at 0.
    const Case cases[] = {
        {0, 0, "Happy face", "150 words to go", "0 percent of the way to Happy face"},
        {1000, 0, "Robot face + Core", "1,000 words to go",
         "0 percent of the way to Robot face + Core"},
        {1500, 0.5, "Robot face + Core", "500 words to go",
         "50 percent of the way to Robot face + Core"},
        {200000, 1, "Galaxy + Pixels", std::nullopt, "Everything unlocked"},
    };
    for (const Case& c : cases) {
        const auto usage = usageAt(c.words);
        EXPECT_DOUBLE_EQ(Rewards::fraction(*usage), c.fraction) << c.words;
        EXPECT_EQ(Rewards::previewed(*usage).title, c.previewed) << c.words;
        EXPECT_EQ(Rewards::wordsToGo(*usage), c.toGo) << c.words;
        EXPECT_EQ(Rewards::accessibleValue(*usage), c.accessible) << c.words;
    }
}

TEST_F(RewardsTest, TotalsShowAStreakFromTwoDaysAndHoursFromTheFirstHour) {
    struct Case {
        int words;
        int streak;
        QStringList parts;
    };
    // One word apart, 3,272 words show no hours and 3,273 show the first. A streak of 1 is left
    // out, and the dots stand only between parts.
    const Case cases[] = {
        {0, 0, {"0 words"}},
        {3272, 1, {"3,272 words"}},
        {3273, 2, {"3,273 words", "·", "2-day streak", "·", "1 h saved vs typing"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rewards::totals(*usageAt(c.words, c.streak)), c.parts) << c.words;
}

TEST_F(RewardsTest, BarColoursComeFromTheNextRungOrTheTheme) {
    const QList<QColor> galaxy = PillPalette::gradient(PillColor::galaxy);
    // With no rung left the bar takes up to three galaxy colours. The size is checked because
    // first(3) needs at least three entries.
    EXPECT_EQ(Rewards::barColors(std::nullopt, {}), galaxy.size() < 4 ? galaxy : galaxy.first(3));
    const QColor accent(10, 120, 250);
    // A single theme colour is doubled, so the gradient still has two ends.
    EXPECT_EQ(Rewards::barColors(rung("Cool face + Mix"), {accent}),
              (QList<QColor>{accent, accent}));
    EXPECT_EQ(Rewards::barColors(rung("Solid"), {accent, Qt::red}),
              (QList<QColor>{accent, Qt::red}));
    const QList<QColor> fromGalaxy = Rewards::barColors(rung("Galaxy + Pixels"), {accent});
    EXPECT_EQ(fromGalaxy, galaxy.size() < 5 ? galaxy : galaxy.first(4));
}

TEST_F(RewardsTest, AStartedBarIsNeverNarrowerThanItsHeight) {
    struct Case {
        double fraction;
        double filled;
    };
    // On a bar 200 wide and 10 high, 0.01 would fill 2 and is raised to 10, while 0 and below stay
    // empty and 1.4 stops at 200.
    const Case cases[] = {{-0.2, 0}, {0, 0}, {0.01, 10}, {0.5, 100}, {1, 200}, {1.4, 200}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Rewards::filledWidth(c.fraction, 200, 10), c.filled) << c.fraction;
    // The height wins over the width too: a full bar 4 wide still fills 10.
    EXPECT_DOUBLE_EQ(Rewards::filledWidth(1, 4, 10), 10);
}

TEST_F(RewardsTest, APreviewWearsTheRungsReward) {
    const PillLook happy = Rewards::previewLook(rung("Happy face"));
    EXPECT_EQ(happy.effects, PillEffects{PillEffect::face});
    EXPECT_EQ(happy.face, FaceStyle::happy);
    EXPECT_EQ(happy.finish, PillFinish::solid);
    EXPECT_EQ(happy.color, PillColor::mint);
    EXPECT_EQ(happy.size, PillSize::small);

    const PillLook solid = Rewards::previewLook(rung("Solid"));
    EXPECT_EQ(solid.finish, PillFinish::solid);
    EXPECT_EQ(solid.color, PillColor::mint);
    EXPECT_TRUE(solid.effects.empty());

    const PillLook galaxy = Rewards::previewLook(rung("Galaxy + Pixels"));
    EXPECT_EQ(galaxy.color, PillColor::galaxy);
    EXPECT_EQ(galaxy.finish, PillFinish::solid);
    EXPECT_TRUE(galaxy.effects.empty()); // shown with its colour only

    const PillLook wave = Rewards::previewLook(rung("Gradient + Wave"));
    EXPECT_EQ(wave.thinking, ThinkingStyle::wave);
    EXPECT_EQ(wave.color, PillColor::mint);

    // A thinking style does not by itself make a preview think: the wave rung has one above and
    // still gives false below.
    EXPECT_TRUE(Rewards::previewThinks(rung("Ring")));
    EXPECT_FALSE(Rewards::previewThinks(rung("Gradient + Wave")));
}

} // namespace

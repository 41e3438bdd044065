/*
 * Checks two things seen on screen in the pill demo: the caption that tells how much it is slowed,
 * and the clear surroundings of the clip scene.
 */
#include "Modes/PillDemo.h"
#include "Modes/PillDemoMode.h"
#include "Modes/PillPanelModes.h"
#include "Orb/OrbEngine.h"
#include "PillDemoFixture.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

class PillDemoTest : public PillDemoFixture {};

TEST_F(PillDemoTest, TheCaptionSaysHowMuchSlowerOnlyWhenSlowed) {
    const std::pair<QStringList, QString> cases[] = {
        {line({"--pilldemo"}), ""},
        {line({"--pilldemo", "--slow", "2.5"}), QString::fromUtf8("2× slower")},
        {line({"--pilldemo", "--slow", "nan"}), ""},
        {line({"--pilldemo", "--slow", "0"}), ""},
        {line({"--pilldemo", "--slow", "-2"}), ""},
    };
    for (const auto& [arguments, caption] : cases) {
        // The time scale is the inverse of the factor: "--slow 2.5" gives 0.4, shown as a whole
        // "2×". Unusable values give factor 1 and no caption. The scale outlasts each row; the
        // last one leaves it at 1.
        OrbClock::setTimeScale(1 / PillPanelModes::slowFactor(arguments));
        EXPECT_EQ(PillDemoView::slowCaption(), caption) << arguments.join(' ').toStdString();
    }
}

// The clip scene has no background: its corners stay transparent.
TEST_F(PillDemoTest, TheClipIsTransparentAroundThePill) {
    const auto scene =
        PillDemoMode::makeScene(line({"--pilldemo", "--clip"}), OrbClock::animationTime());
    play(*scene, 1);
    const QImage image = frame(*scene);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    // Without this an entirely empty image would pass.
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0);
}

} // namespace

/*
 * Checks the rewards panel of the pill pane and the small previews in its list of unlocks. The
 * fixture sets a word count, builds the pane and lets changes settle, after which the tests read
 * the panel's accessible texts and badges. Opening the list marks the unlocks reached so far as
 * seen, so a "New" badge in the open list stands for one reached since.
 */
#include "PillPaneFixture.h"
#include "Settings/UnlockProgress.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class UnlockProgressTest : public PillPaneFixture {};

TEST_F(UnlockProgressTest, TheRewardsPanelShowsTheNextRungAndItsDistance) {
    made();
    UnlockProgress* panel = pane->rewards();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->accessibleDescription(), "0 percent of the way to Happy face");
    EXPECT_DOUBLE_EQ(panel->target(), 0);
}

TEST_F(UnlockProgressTest, AllUnlocksOpensTheListAndMarksEverythingSeen) {
    // The count is set before the pane is built, so the panel opens on it.
    wordsAt(1500);
    ASSERT_TRUE(usage->hasNew());
    made();
    UnlockProgress* panel = pane->rewards();
    // The rung ahead is at 2000 words and the one behind at 1000, so 1500 is (1500 - 1000) / 1000,
    // or 50 percent.
    EXPECT_EQ(panel->accessibleDescription(), "50 percent of the way to Robot face + Core");
    panel->allUnlocksButton()->click();
    EXPECT_TRUE(panel->showingAll());
    EXPECT_FALSE(usage->hasNew());
    panel->allUnlocksButton()->click();
    EXPECT_FALSE(panel->showingAll());
}

TEST_F(UnlockProgressTest, TheOpenListFollowsTheWordsAndMarksARungReachedMeanwhile) {
    wordsAt(1990);
    made();
    UnlockProgress* panel = pane->rewards();
    panel->allUnlocksButton()->click();
    ASSERT_TRUE(panel->showingAll());
    const auto badged = [&](const QString& title) {
        for (QWidget* row : panel->allUnlocks()->findChildren<QWidget*>())
            if (row->accessibleName() == title && row->isVisibleTo(panel->allUnlocks()))
                for (QLabel* label : row->findChildren<QLabel*>())
                    if (label->text() == "New")
                        return true;
        return false;
    };
    EXPECT_FALSE(badged("Robot face + Core"));
    // Ten words take 1990 to exactly 2000, so reaching the number itself must be enough for the
    // rung.
    usage->record("one two three four five six seven eight nine ten");
    settle();
    EXPECT_TRUE(badged("Robot face + Core"));
    EXPECT_FALSE(badged("Ring")) << "opening the list marked the earlier rungs seen";
}

// A row's preview is the 76 x 44 stage at 0.6 times its size, centred in its 44 x 26 frame:
// the stage reaches every edge of the frame and the pill on it stands whole in the middle.
TEST_F(UnlockProgressTest, AListPreviewIsItsStageCentredWithThePillWhole) {
    for (const Milestone& rung : Milestone::all()) {
        RewardPreview preview(rung, RewardPreview::Frame::listRow);
        ASSERT_EQ(preview.size(), QSize(44, 26));
        // Steps through 1.5 seconds, drawing each frame, so that a preview that moves is measured
        // after it has run a while.
        for (int i = 0; i < 45; ++i) {
            clock->advance(1.0 / 30);
            preview.grab();
        }
        const QImage image = preview.grab().toImage();
        const double ratio = image.devicePixelRatio();
        const int w = image.width(), h = image.height();
        // Scaled, the stage is 45.6 x 26.4, a little over the frame, so the middle of each side
        // must be fully opaque.
        for (const QPoint edge :
             {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
            EXPECT_EQ(image.pixelColor(edge).alpha(), 255)
                << rung.title.toStdString() << " at " << edge.x() << "," << edge.y();
        // The pill is what stands out from the dark backdrop; the rounded corners are left out.
        int left = w, right = -1;
        for (int y = int(6 * ratio); y < h - int(6 * ratio); ++y)
            for (int x = 0; x < w; ++x)
                if (qGray(image.pixel(x, y)) > 110) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left) << rung.title.toStdString() << ": no pill";
        EXPECT_GT(left, 0) << rung.title.toStdString();
        EXPECT_LT(right, w - 1) << rung.title.toStdString();
        // At a ratio of 1 the image is 44 wide and its middle is 21.5; the pill's middle may lie
        // 1.5 pixels to either side.
        EXPECT_NEAR((left + right) / 2.0, (w - 1) / 2.0, 1.5 * ratio) << rung.title.toStdString();
    }
}

} // namespace

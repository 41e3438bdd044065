#include "PillPaneFixture.h"
#include "Settings/LookControls.h"
#include "Settings/LookFocusRing.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LookFocusRingTest : public PillPaneFixture {
protected:
    // Moves the keys onto `control` with Tab from the control before it, as a person does.
    static void tabTo(QWidget* control) {
        QWidget* before = control->previousInFocusChain();
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
    }

    // How dark the window is drawn at `point` of `control`, 0 to 255.
    int darkness(QWidget* control, QPointF point) {
        const QImage drawn = pane->grab().toImage();
        const QPoint at = control->mapTo(pane.get(), point.toPoint());
        return 255 - qGray(drawn.pixel(at * drawn.devicePixelRatio()));
    }
};

} // namespace

// Tab brings the ring to a card: drawn a gap outside its edge, where the card draws nothing, over
// the neighbour that crowds a colour swatch; it moves on with the keys and goes once they leave
// the cards.
TEST_F(LookFocusRingTest, TheRingFollowsTheKeysRoundTheCards) {
    wordsAt(200000);
    made().show();
    QApplication::setActiveWindow(pane.get());
    settle();
    const auto leftOf = [](const LookButton* card, double by) {
        const QRectF edge = card->outline().rect;
        return QPointF(edge.left() - by, edge.center().y());
    };
    const auto rightOf = [](const LookButton* card, double by) {
        const QRectF edge = card->outline().rect;
        return QPointF(edge.right() + by, edge.center().y());
    };
    auto* glass = named<Chip>("Glass");
    auto* mint = named<SwatchButton>("Mint");
    ASSERT_TRUE(glass && mint);
    const int ground = darkness(glass, leftOf(glass, LookFocusRing::gap + 1));

    tabTo(glass);
    ASSERT_EQ(QApplication::focusWidget(), glass);
    EXPECT_GT(darkness(glass, leftOf(glass, LookFocusRing::gap + 1)), ground + 120);
    EXPECT_LT(darkness(glass, leftOf(glass, 1)), ground + 40) << "no gap between ring and card";

    tabTo(mint);
    EXPECT_LT(darkness(glass, leftOf(glass, LookFocusRing::gap + 1)), ground + 40)
        << "the ring stayed behind";
    EXPECT_GT(darkness(mint, rightOf(mint, LookFocusRing::gap + 1)), ground + 120)
        << "the swatch beside it covers the ring";

    tabTo(named<QPushButton>("Reset to the default look"));
    EXPECT_LT(darkness(mint, rightOf(mint, LookFocusRing::gap + 1)), ground + 40)
        << "the ring stayed on the cards";
}

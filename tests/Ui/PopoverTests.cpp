/*
 * Checks a popover first as pure geometry, then as a live window. The placement tests pass a
 * wanted size, a control's rectangle and a free area to the static place() and need no widget. The
 * last test opens a real popover on a button and compares its geometry with the placement it
 * reports.
 */
#include "Ui/Popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A control on a screen whose free area is `area`: where does a 380 × 440 list open?
TEST(PopoverPlacement, OpensWhereItFitsOnTheScreenAndNeverTallerThanIt) {
    const QSize list(380, 440);
    const int tall = list.height() + Popover::arrowHeight;
    struct Case {
        const char* what;
        QRect area;
        QRect anchor;
        bool above;
        int height;
    };
    // Heights leave a gap of 2 to the control and 4 to the screen's edge. With the control at 60
    // to 84 on a screen 400 high, the room below is 400 - 4 - 86 = 310.
    const Case cases[] = {
        {"room below", QRect(0, 0, 1440, 900), QRect(600, 100, 100, 24), false, tall},
        {"a short screen, the button low", QRect(0, 0, 1440, 600), QRect(600, 500, 100, 24), true,
         tall},
        {"a screen shorter than the list, more room above", QRect(0, 0, 1024, 400),
         QRect(400, 300, 100, 24), true, 300 - 2 - 4},
        {"a screen shorter than the list, more room below", QRect(0, 0, 1024, 400),
         QRect(400, 60, 100, 24), false, 400 - 4 - (84 + 2)},
        {"a panel above the free area", QRect(0, 40, 1440, 560), QRect(600, 300, 100, 24), false,
         600 - 4 - (324 + 2)},
    };
    for (const Case& c : cases) {
        const Popover::Placement placed = Popover::place(list, c.anchor, c.area);
        EXPECT_EQ(placed.above, c.above) << c.what;
        EXPECT_EQ(placed.frame.height(), c.height) << c.what;
        EXPECT_TRUE(c.area.contains(placed.frame)) << c.what;
        if (placed.above)
            EXPECT_LE(placed.frame.bottom(), c.anchor.top()) << c.what;
        else
            EXPECT_GE(placed.frame.top(), c.anchor.bottom()) << c.what;
        // arrowX counts from the frame's left edge, so the sum is a screen coordinate.
        EXPECT_EQ(placed.frame.left() + placed.arrowX, c.anchor.center().x()) << c.what;
    }
}

TEST(PopoverPlacement, KeepsToTheScreenSidewaysWithTheArrowOnTheControl) {
    const QRect area(0, 0, 800, 900);
    const QRect nearRightEdge(740, 100, 50, 24);
    // Centred on x 764, a list 380 wide would pass the right edge at 799, so the frame shifts left
    // and the arrow no longer sits at its middle.
    const Popover::Placement placed = Popover::place({380, 440}, nearRightEdge, area);
    EXPECT_EQ(placed.frame.right(), area.right() - 4);
    EXPECT_EQ(placed.frame.left() + placed.arrowX, nearRightEdge.center().x());
}

TEST(PopoverWindow, OpensBesideItsControlAndEscClosesIt) {
    QWidget window;
    window.resize(300, 200);
    auto* button = new QPushButton("All unlocks", &window);
    button->move(20, 20);
    window.show();
    auto* content = new QLabel("Unlocks");
    content->setFixedSize(200, 120);
    Popover popover(content, &window);
    popover.popUp(button);
    ASSERT_TRUE(popover.isVisible());
    const QRect control(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_EQ(popover.geometry(), popover.placement().frame);
    EXPECT_EQ(popover.geometry().left() + popover.placement().arrowX, control.center().x());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so visibility can be checked at once without
    // focus or an event loop.
    QApplication::sendEvent(&popover, &esc);
    EXPECT_FALSE(popover.isVisible());
}

} // namespace

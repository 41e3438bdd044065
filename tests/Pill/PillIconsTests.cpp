/*
 * Draws icons onto small canvases and checks where the ink lands. The first test compares whole
 * images, while the second reads single pixels. Starting each drawing on a fresh canvas keeps
 * earlier ink out of the result.
 */
#include "Pill/PillIcons.h"
#include "PillCanvas.h"

#include <gtest/gtest.h>

TEST(PillIconsTest, EachIconFillsItsSquareAndNothingElse) {
    const QRectF rect(10, 4, 24, 16);
    std::vector<QImage> drawn;
    for (PillIcon icon :
         {PillIcon::warning, PillIcon::clipboard, PillIcon::pause, PillIcon::sparkles}) {
        PillCanvas canvas({44, 24});
        canvas.draw([&](QPainter& p) { drawPillIcon(p, icon, rect, Qt::yellow); });
        QPainterPath square;
        // The 24 by 16 rectangle holds a centred 16 by 16 square, so its left edge is 10 + (24 -
        // 16) / 2 = 14.
        square.addRect(QRectF(14, 4, 16, 16));
        EXPECT_FALSE(canvas.isBlank()) << int(icon);
        EXPECT_EQ(canvas.inkOutside(square, 0.5), 0) << int(icon);
        // Comparing with the images kept so far catches two icons that share one drawing.
        for (const QImage& other : drawn)
            EXPECT_NE(canvas.image, other) << int(icon);
        drawn.push_back(canvas.image);
    }
    for (PillIcon slot : {PillIcon::none, PillIcon::dotsSlot, PillIcon::effectSlot}) {
        PillCanvas canvas({44, 24});
        canvas.draw([&](QPainter& p) { drawPillIcon(p, slot, rect, Qt::yellow); });
        EXPECT_TRUE(canvas.isBlank()) << int(slot);
    }
}

TEST(PillIconsTest, MarksAreCutOutOfTheirShapes) {
    PillCanvas pause({20, 20});
    pause.draw([](QPainter& p) { drawPillIcon(p, PillIcon::pause, {0, 0, 20, 20}, Qt::white); });
    // Alpha 0 inside a mark proves a real hole, not a second colour painted on top.
    EXPECT_EQ(pause.alphaAt({8, 10}), 0);  // a bar
    EXPECT_EQ(pause.alphaAt({10, 10}), 1); // between the bars
    PillCanvas warning({20, 20});
    warning.draw([](QPainter& p) {
        drawPillIcon(p, PillIcon::warning, {0, 0, 20, 20}, Qt::white);
    });
    EXPECT_EQ(warning.alphaAt({10, 9}), 0);  // the exclamation mark
    EXPECT_EQ(warning.alphaAt({13, 14}), 1); // the triangle beside it
}

#include "Pill/PillGlyph.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QList<QPointF> points(const QPainterPath& path) {
    QList<QPointF> list;
    for (int i = 0; i < path.elementCount(); ++i)
        list.append(path.elementAt(i));
    return list;
}

TEST(PillGlyphOutline, FitsTheDesignBoxToTheRectangleAxisByAxis) {
    const auto hundredths = PillGlyph::outlinePath("M100 200", QRectF(0, 0, 146.4, 166.6));
    ASSERT_EQ(hundredths.elementCount(), 1);
    EXPECT_NEAR(hundredths.elementAt(0).x, 1, 1e-9);
    EXPECT_NEAR(hundredths.elementAt(0).y, 2, 1e-9);
    const auto tenths = PillGlyph::outlinePath("M100 200", QRectF(5, 7, 14640, 16660));
    EXPECT_NEAR(tenths.elementAt(0).x, 105, 1e-9);
    EXPECT_NEAR(tenths.elementAt(0).y, 207, 1e-9);
}

TEST(PillGlyphOutline, CommandRules) {
    const QRectF design(0, 0, 14640, 16660);
    struct Case {
        const char* text;
        QList<QPointF> expected;
    };
    const Case cases[]{
        // A close draws back to the subpath's start; a relative move after it starts from the
        // closed subpath's start.
        {"M10 10c1 1 2 2 3 3z m5 5", {{10, 10}, {11, 11}, {12, 12}, {13, 13}, {10, 10}, {15, 15}}},
        // Letters touching numbers split off; uppercase C and l draw nothing, their numbers
        // skipped one by one.
        {"M0 0C1 2 3 4 5 6l7 8c1 1 1 1 2 2", {{0, 0}, {1, 1}, {1, 1}, {2, 2}}},
        // A curve group cut short draws nothing.
        {"M0 0c1 2 3 4 5 6 7 8z", {{0, 0}, {1, 2}, {3, 4}, {5, 6}, {0, 0}}},
        // A move missing a number ends the walk with what was built.
        {"M1 1m2", {{1, 1}}},
        {"", {}},
        {"garbage 12 q", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(points(PillGlyph::outlinePath(c.text, design)), c.expected) << c.text;
}

TEST(PillGlyphIcon, OneTemplateImageWhoseInnerShapesAreHoles) {
    const QIcon& icon = PillGlyph::appIcon();
    EXPECT_EQ(&icon, &PillGlyph::appIcon());
    EXPECT_TRUE(icon.isMask());
    EXPECT_DOUBLE_EQ(PillGlyph::appIconSize.width(), 15.82);
    EXPECT_DOUBLE_EQ(PillGlyph::appIconSize.height(), 18);

    QImage image(1464, 1666, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PillGlyph::paint(painter, QRectF(0, 0, 1464, 1666));
    painter.end();
    // Body between the edge and the first bar; the middle bar's centre; the outside corner.
    EXPECT_EQ(qAlpha(image.pixel(200, 833)), 255);
    EXPECT_EQ(qAlpha(image.pixel(732, 833)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

} // namespace

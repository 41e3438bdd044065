#include "Modes/SelfTests.h"
#include "Pill/PillGlyph.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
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

TEST(MenuIconSheet, TwoPanelsWithTheGlyphWhereTheLayoutPutsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.png");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SelfTests::menuIconSheet(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MENUICONSHEET OK: " + path.toStdString() + "\n");
    const QImage sheet(path);
    ASSERT_EQ(sheet.size(), QSize(1040, 500));
    const auto grey = [&](int x, int y) {
        return qRed(sheet.pixel(x, y));
    };
    // Backgrounds: white 0.93 and 0.14.
    EXPECT_NEAR(grey(250, 480), 237, 1);
    EXPECT_NEAR(grey(770, 480), 36, 1);
    // The enlarged glyph stands on a line 50 points up, 40 points in: its body is ink, the
    // pixels just outside its box are background.
    for (const auto& [x0, ink, background] : {std::tuple{0, 0, 237}, std::tuple{520, 255, 36}}) {
        EXPECT_NEAR(grey(x0 + 110, 274), ink, 2);
        EXPECT_NEAR(grey(x0 + 110, 404), background, 1);
        EXPECT_NEAR(grey(x0 + 76, 274), background, 1);
        // The real-size glyph 30 points right of the enlarged one, 120 points up.
        const int small = x0 + static_cast<int>(2 * (40 + 7 * 15.82 + 30));
        EXPECT_NEAR(grey(small + 5, 500 - 2 * 120 - 18), ink, 40);
        EXPECT_NEAR(grey(small - 4, 500 - 2 * 120 - 18), background, 1);
    }
}

TEST(MenuIconSheet, ASheetThatCannotBeWrittenFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/sheet.png");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SelfTests::menuIconSheet(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MENUICONSHEET FAILED: couldn't write " + path.toStdString() + "\n");
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace

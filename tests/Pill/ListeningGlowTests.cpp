#include "Pill/ListeningGlow.h"
#include "PillCanvas.h"

#include <gtest/gtest.h>

namespace {

const PillOutline capsule{};

} // namespace

TEST(ListeningGlowTest, WidthAndTurnFollowLevelHeightAndClock) {
    struct Case {
        double level, height, width;
    };
    for (const Case& c : std::vector<Case>{{0, 26, 1.82},
                                           {0.5, 26, 3.51},
                                           {1, 26, 5.2},
                                           {1, 30, 6},
                                           {1, 44, 6},
                                           {0, 30, 2.1},
                                           {0, 120, 2.1},
                                           {-0.2, 26, 1.82},
                                           {std::nan(""), 26, 1.82},
                                           {1.7, 26, 5.2}}) {
        const ListeningGlow glow{c.level, PillColor::rainbow, 0, capsule};
        EXPECT_NEAR(glow.bandWidth(c.height), c.width, 1e-12) << c.level << " " << c.height;
    }
    struct Turn {
        double t, degrees;
    };
    for (const Turn& c : std::vector<Turn>{{4, 90}, {16, 0}, {0, 0}, {-4, -90}, {20, 90}})
        EXPECT_NEAR((ListeningGlow{0, PillColor::glass, c.t, capsule}.turnDegrees()), c.degrees,
                    1e-9)
            << c.t;
}

TEST(ListeningGlowTest, NothingShowsOutsideTheOutlineAndTheRimLiesJustInside) {
    for (const PillOutline& outline : {capsule, PillOutline{TavrinBuild::smooth}}) {
        const QSizeF size(80, 30);
        PillCanvas canvas(size, 4);
        canvas.draw([&](QPainter& p) {
            ListeningGlow{1, PillColor::rainbow, 2, outline}.draw(p, size);
        });
        const QPainterPath shape = outline.path(QRectF(QPointF(0, 0), size));
        EXPECT_EQ(canvas.inkOutside(shape, 0.5), 0) << bool(outline.tavrin);
        EXPECT_GT(canvas.alphaAt({40, 0.6}), 0.6) << bool(outline.tavrin);
        EXPECT_LT(canvas.alphaAt({40, 15}), 0.05) << bool(outline.tavrin);
    }
}

TEST(ListeningGlowTest, ColoursStartAtTheTurnAndRunClockwise) {
    // A round outline: the rim at the right, bottom, left and top holds the stops at quarter
    // turns of the closed nine-colour rainbow list.
    const QSizeF size(60, 60);
    auto rimAt = [&](double t, QPointF point) {
        PillCanvas canvas(size);
        canvas.draw([&](QPainter& p) {
            ListeningGlow{0, PillColor::rainbow, t, capsule}.draw(p, size);
        });
        return canvas.at(point);
    };
    const QPointF right(59.4, 30), bottom(30, 59.4), left(0.6, 30);
    const QColor start = rimAt(0, right);    // stop 0: (1, 0.2, 0.39)
    const QColor quarter = rimAt(0, bottom); // stop 2: (0.2, 0.78, 0.31)
    const QColor half = rimAt(0, left);      // stop 4: (0.39, 0.27, 1)
    EXPECT_GT(start.redF(), start.greenF() + 0.3);
    EXPECT_GT(quarter.greenF(), quarter.redF() + 0.3);
    EXPECT_GT(half.blueF(), half.redF() + 0.3);
    // Four seconds later the colours have turned a quarter: stop 0 is at the bottom.
    const QColor turned = rimAt(4, bottom);
    EXPECT_GT(turned.redF(), turned.greenF() + 0.3);
}

TEST(ListeningGlowTest, TheBandAloneLeavesOutTheRimLine) {
    const QSizeF size(80, 30);
    PillCanvas whole(size), band(size);
    whole.draw([&](QPainter& p) { ListeningGlow{0, PillColor::glass, 0, capsule}.draw(p, size); });
    band.draw([&](QPainter& p) {
        ListeningGlow{0, PillColor::glass, 0, capsule}.drawBand(p, size);
    });
    EXPECT_GT(whole.alphaAt({40, 0.6}), band.alphaAt({40, 0.6}) + 0.3);
    EXPECT_FALSE(band.isBlank());
}

TEST(ListeningGlowTest, LouderIsWiderAndBrighter) {
    const QSizeF size(80, 30);
    auto alphaAt = [&](double level, QPointF point) {
        PillCanvas canvas(size);
        canvas.draw([&](QPainter& p) {
            ListeningGlow{level, PillColor::glass, 0, capsule}.draw(p, size);
        });
        return canvas.alphaAt(point);
    };
    EXPECT_GT(alphaAt(1, {40, 4}), alphaAt(0, {40, 4}) + 0.1);
    EXPECT_GT(alphaAt(1, {40, 2}), alphaAt(0.3, {40, 2}));
}

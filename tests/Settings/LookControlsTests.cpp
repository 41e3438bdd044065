/*
 * Checks the small controls of the look settings by what they draw and how they answer clicks and
 * the pointer. The drawing tests render a control or a painter type into an image, then sample
 * pixels or compare whole images, with colour distances as thresholds rather than exact values.
 * The rest read state, font metrics or painter paths directly. Hover is set through the pointer
 * helpers, because a bare enter event does not count as pointing. Each test builds its own
 * controls, so no state passes between them.
 */
#include "Model/Preferences.h"
#include "PillCanvas.h"
#include "Settings/LookControls.h"
#include "WidgetProbes.h"

#include <gtest/gtest.h>

namespace {

TEST(LookControls, ASelectedChipIsEdgedInTheThemeAndAnUnselectedOneIsNot) {
    const QColor theme(230, 30, 40);
    QImage edges[2];
    // The flag doubles as the index into `edges`: 0 holds the unselected picture, 1 the selected
    // one.
    for (bool selected : {false, true}) {
        Chip chip({0, 0}, {}, "Solid", false);
        chip.setTheme({theme, theme});
        chip.setSelected(selected);
        const QImage image = grabbed(chip);
        const QRectF box = chip.chipRect();
        edges[selected] = image;
        // Half a pixel inside the left side at mid-height lands on the edge line, away from the
        // corners and the label. The limits of 120 and 200 leave a band between them, so a faintly
        // tinted edge passes as neither state.
        const QColor edge = pixelAt(image, {box.left() + 0.5, box.center().y()});
        if (selected)
            EXPECT_LT(distance(edge, theme), 120) << edge.name().toStdString();
        else
            EXPECT_GT(distance(edge, theme), 200) << edge.name().toStdString();
    }
    EXPECT_NE(edges[0], edges[1]);
}

TEST(LookControls, ALockedChipOrSwatchCarriesItsBadgeAtTheTopTrailingCorner) {
    // Both pictures come from the same control, with only the lock changed between them, so a
    // difference at the corner can only be the badge.
    const auto badgeArea = [](QWidget& control, bool locked, QPointF corner) {
        if (auto* chip = qobject_cast<Chip*>(&control))
            chip->setLocked(locked);
        else if (auto* swatch = qobject_cast<SwatchButton*>(&control))
            swatch->setLocked(locked);
        const QImage image = grabbed(control);
        return pixelAt(image, corner);
    };
    Chip chip({0, 0}, {}, "Solid", false);
    chip.resize(chip.sizeHint());
    const QPointF chipCorner(chip.chipRect().right() - 2, chip.chipRect().top() + 2);
    EXPECT_NE(badgeArea(chip, true, chipCorner), badgeArea(chip, false, chipCorner));
    SwatchButton swatch(PillColor::galaxy);
    // This is the point (25, 5), right of and above (15, 15), since y grows downwards.
    const QPointF swatchCorner(15 + 10, 15 - 10);
    EXPECT_NE(badgeArea(swatch, true, swatchCorner), badgeArea(swatch, false, swatchCorner));
}

TEST(LookControls, TheOffSwatchIsCrossedByItsBar) {
    QWidget style;
    PillCanvas canvas({30, 30});
    canvas.draw([&](QPainter& p) { Swatch{PillColor::off, 22}.paint(p, {15, 15}, &style); });
    const QColor onBar = canvas.at({15, 15});
    // (10, 10) lies to the upper left, off a bar that rises to the right, so it shows the swatch's
    // fill. The alpha check comes first because a colour comparison means nothing where nothing
    // was painted.
    const QColor offBar = canvas.at({15 - 5, 15 - 5});
    ASSERT_EQ(offBar.alpha(), 255);
    const QColor background = style.palette().color(QPalette::Window);
    EXPECT_LT(distance(offBar, background), 20);
    EXPECT_GT(distance(onBar, background), 60);
    // The bar runs from the lower left to the upper right.
    EXPECT_LT(distance(canvas.at({15 - 5, 15 + 5}), onBar), 30);
}

TEST(LookControls, ASleepingFaceHoldsStillAndAnAwakeOneTalks) {
    // A new canvas for every call leaves the time as the only difference between two frames of the
    // same face.
    const auto frame = [](bool awake, double t) {
        PillCanvas canvas({MiniFace::width, MiniFace::height});
        canvas.draw([&](QPainter& p) {
            MiniFace{FaceStyle::happy, PillColor::mint, false, awake, GlassesStyle::visor}.paint(
                p, QRectF(0, 0, MiniFace::width, MiniFace::height), t);
        });
        return canvas.image;
    };
    // Whole images are compared, so a single pixel that moves during sleep fails here.
    EXPECT_EQ(frame(false, 0.1), frame(false, 2.35));
    EXPECT_NE(frame(true, 0.1), frame(true, 2.35));
}

TEST(LookControls, ASizeButtonShowsItsStateInItsCapsuleAndBackground) {
    struct Case {
        bool selected;
        bool hovered;
        double capsule;
        double background;
    };
    // Hover brightens only an unselected button: the capsule goes from 0.30 to 0.45 and the
    // background from 0 to 0.05. Once selected, both rows expect the same values.
    const std::vector<Case> cases{
        {false, false, 0.30, 0},
        {false, true, 0.45, 0.05},
        {true, false, 1, 0.09},
        {true, true, 1, 0.09},
    };
    for (const Case& c : cases) {
        SizeChoice button(PillSize::large);
        button.setSelected(c.selected);
        if (c.hovered)
            pointerOn(&button);
        // The tolerance covers rounding only, so a half-finished fade would fail.
        EXPECT_NEAR(button.capsuleAlpha(), c.capsule, 1e-9) << c.selected << c.hovered;
        EXPECT_NEAR(button.backgroundAlpha(), c.background, 1e-9) << c.selected << c.hovered;
    }
    EXPECT_EQ(SizeChoice::capsule(PillSize::small), QSizeF(22.1, 8.5));
    EXPECT_EQ(SizeChoice::capsule(PillSize::large), QSizeF(31.2, 12));
}

TEST(LookControls, AClickNeverTogglesTheSelectedTraitItself) {
    Chip chip({0, 0}, {}, "Pill", false);
    int clicks = 0;
    QObject::connect(&chip, &QAbstractButton::clicked, [&] { ++clicks; });
    // The click is reported but leaves the selection alone; only `setSelected` changes it, so the
    // owner of the chip decides. Both clicks are counted, whichever state the chip is in.
    chip.click();
    EXPECT_FALSE(chip.selected());
    chip.setSelected(true);
    chip.click();
    EXPECT_TRUE(chip.selected());
    EXPECT_EQ(clicks, 2);
}

// Counts keep their width as they change: the interface font, and a font whose digits differ in
// width, both give digits of one width.
TEST(LookControls, CountsAreSetWithDigitsOfOneWidth) {
    // The empty name keeps the family that `LookPaint::font` chose.
    for (const QString& family : {QString(), QStringLiteral("D050000L")}) {
        QFont font = LookPaint::font(11, QFont::Medium);
        if (!family.isEmpty())
            font.setFamily(family);
        const QFontMetricsF metrics(LookPaint::monospacedDigits(font));
        const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero)
                << family.toStdString() << " " << digit;
    }
}

// A continuous corner starts to bend before a circular one of the same radius ends its straight
// edge, and the capsule keeps its round ends.
TEST(LookControls, RoundedRectanglesHaveContinuousCorners) {
    const QRectF box(0, 0, 200, 100);
    const QPainterPath smooth = LookPaint::rounded(box, 20);
    QPainterPath circular;
    circular.addRoundedRect(box, 20, 20);
    // At (180, 0.1) the circular corner of radius 20 is just starting, so the point is still
    // inside it, while the continuous corner has already dropped below 0.1. At x = 165 the smooth
    // edge is still straight, so its bend starts between 15 and 35 units from the circular
    // corner's end of the box.
    const QPointF nearEdge(box.right() - 20, box.top() + 0.1);
    EXPECT_TRUE(circular.contains(nearEdge));
    EXPECT_FALSE(smooth.contains(nearEdge));
    EXPECT_TRUE(smooth.contains(QPointF(box.right() - 35, box.top() + 0.1)));
    EXPECT_NEAR(smooth.boundingRect().width(), box.width(), 1e-6);
    // The ends have radius 10 around (10, 10). The point (1, 10) is 9 away and inside; (1, 2) is
    // about 12 away and outside.
    const QPainterPath pill = LookPaint::capsule(QRectF(0, 0, 100, 20));
    EXPECT_TRUE(pill.contains(QPointF(1, 10)));
    EXPECT_FALSE(pill.contains(QPointF(1, 2)));
}

TEST(LookControls, OnlyAPointerThatMovesOntoAControlPointsAtIt) {
    Chip chip({0, 0}, {}, "Pill", false);
    int entered = 0;
    QObject::connect(&chip, &LookButton::pointerEntered, [&] { ++entered; });
    // What a relayout sends when it slides the control under a pointer at rest.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&chip, &enter);
    EXPECT_FALSE(chip.hovering());
    EXPECT_EQ(entered, 0);
    // The count goes from 0 to 1 here, so the earlier enter event left nothing behind and one
    // arrival gives one signal.
    pointerOn(&chip);
    EXPECT_TRUE(chip.hovering());
    EXPECT_EQ(entered, 1);
    pointerOff(&chip);
    EXPECT_FALSE(chip.hovering());
}

} // namespace

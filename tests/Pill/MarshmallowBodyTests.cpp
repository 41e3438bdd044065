/*
 * Checks the marshmallow's outline, its flavour colours and the shading painted over it. The
 * outline and geometry tests read path elements directly at a size of 100 by 100, where
 * coordinates double as percentages. The flavour tests compare colour stops with written-out
 * values, and the depth tests paint on a canvas and probe single points, often comparing two
 * drawings that differ in one argument. Size, scale, flavour and clock are passed in for each
 * drawing, so equal arguments must give equal pixels.
 */
#include "Pill/MarshmallowBody.h"
#include "PillCanvas.h"

#include <gtest/gtest.h>

namespace {

const PillOutline capsule{};
// The body used by the outline tests: continuous corners and no inset.
const PillOutline body{MarshmallowBuild::smooth, CornerStyle::continuous, 0};

// Returns the points the path passes through, in drawing order, so tests can check them without
// depending on control points. A move followed by one curve has elements 0 to 3; element 3 is kept
// because element 1 opens the curve, while 1 and 2 are dropped.
std::vector<QPointF> endPoints(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        // Curve data elements are control points; the third of each triple is the end.
        if (e.isMoveTo() || e.isLineTo() || (i >= 2 && path.elementAt(i - 2).isCurveTo()))
            points.push_back(e);
    }
    return points;
}

// Searches regardless of order and allows 1e-9 on each axis, since path coordinates come out of
// floating-point arithmetic.
bool hasPoint(const std::vector<QPointF>& points, QPointF wanted) {
    return std::any_of(points.begin(), points.end(), [&](QPointF p) {
        return std::abs(p.x() - wanted.x()) < 1e-9 && std::abs(p.y() - wanted.y()) < 1e-9;
    });
}

void expectRGB(const RGB& actual, const RGB& expected, const std::string& name) {
    EXPECT_NEAR(actual.r, expected.r, 1e-12) << name;
    EXPECT_NEAR(actual.g, expected.g, 1e-12) << name;
    EXPECT_NEAR(actual.b, expected.b, 1e-12) << name;
}

} // namespace

TEST(PillOutlineTest, AnInsetThatLeavesNoAreaGivesAnEmptyPath) {
    struct Case {
        PillOutline outline;
        QRectF rect;
        bool empty;
    };
    // An inset is taken from both sides: 10 leaves 20 - 20 = 0 of the height, and 31 leaves 60 -
    // 62 = -2 of the width although the height would still have 18. With 9.9 a strip 0.2 high
    // remains, which is still a path.
    const std::vector<Case> cases{
        {capsule.inset(10), {0, 0, 60, 20}, true},   {body.inset(10), {0, 0, 60, 20}, true},
        {capsule.inset(31), {0, 0, 60, 80}, true},   {body.inset(31), {0, 0, 60, 80}, true},
        {capsule.inset(9.9), {0, 0, 60, 20}, false}, {body.inset(9.9), {0, 0, 60, 20}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.outline.path(c.rect).isEmpty(), c.empty)
            << c.outline.insetAmount << (c.outline.tavrin ? " body" : " capsule");
    // Insets add up, so nesting them equals one inset of the sum.
    EXPECT_EQ(capsule.inset(2).inset(3).insetAmount, 5);
}

TEST(PillOutlineTest, ThePlainOutlineIsTheCapsuleOfTheInsetRectangle) {
    QPainterPath expected;
    // An inset of 2 takes 4 off each dimension, leaving 96 by 36, and the radius is half of the
    // reduced height, not of the original 40.
    expected.addRoundedRect(QRectF(2, 2, 96, 36), 18, 18);
    EXPECT_EQ(capsule.inset(2).path({0, 0, 100, 40}), expected);
    // The corner style makes no difference to the body at this size: continuous and circular give
    // the same path.
    const PillOutline circular{MarshmallowBuild::smooth, CornerStyle::circular, 0};
    EXPECT_EQ(body.path({0, 0, 100, 40}), circular.path({0, 0, 100, 40}));
}

TEST(PillOutlineTest, TheMarshmallowOutlineIsASoftSymmetricBlock) {
    const QPainterPath path = body.path({0, 0, 100, 100});
    const auto points = endPoints(path);
    ASSERT_FALSE(points.empty());
    // The path starts and ends at the middle of the top, which is where its first and last end
    // points must meet.
    EXPECT_EQ(points.front(), QPointF(50, 0));
    EXPECT_EQ(points.back(), QPointF(50, 0));
    for (QPointF p :
         {QPointF(0, 26), QPointF(0, 74), QPointF(50, 100), QPointF(100, 74), QPointF(100, 26)})
        EXPECT_TRUE(hasPoint(points, p)) << p.x() << "," << p.y();
    // Unlike endPoints, this keeps the control points too, so the mirror check about x = 50 covers
    // the shape of the curves and not just where they join.
    std::vector<QPointF> all;
    for (int i = 0; i < path.elementCount(); ++i)
        all.push_back(path.elementAt(i));
    for (QPointF p : all)
        EXPECT_TRUE(hasPoint(all, {100 - p.x(), p.y()})) << "mirror of " << p.x() << "," << p.y();
    // Its corners are rounder than the bounding box and the top corners tighter than the
    // bottom ones.
    EXPECT_FALSE(path.contains(QPointF(2, 2)));
    EXPECT_TRUE(path.contains(QPointF(50, 50)));
    // 9.6 and 90.4 lie equally far from the top and the bottom. Being inside at the top but
    // outside at the bottom shows that the bottom corner cuts away more.
    EXPECT_TRUE(path.contains(QPointF(6.2, 9.6)));
    EXPECT_FALSE(path.contains(QPointF(6.2, 90.4)));
}

TEST(PillOutlineTest, DrawnAtTwiceTheResolutionItCoversItsInsideWithASoftEdge) {
    for (const PillOutline& outline : {capsule, body}) {
        // The canvas takes a margin of 4, so the probes just outside the 60 by 26 shape still fall
        // on it.
        PillCanvas canvas({60, 26}, 4);
        canvas.draw([&](QPainter& p) { p.fillPath(outline.path({0, 0, 60, 26}), Qt::black); });
        const std::string name = outline.tavrin ? "body" : "capsule";
        EXPECT_EQ(canvas.alphaAt({30, 13}), 1) << name;
        EXPECT_EQ(canvas.alphaAt({61, 13}), 0) << name;
        EXPECT_EQ(canvas.alphaAt({30, -1}), 0) << name;
        EXPECT_EQ(canvas.alphaAt({0.5, 0.5}), 0) << name;
        // The pixel straddling the top edge at the middle is partly covered.
        PillCanvas shifted({60, 26}, 4);
        // A shift of a quarter point is half a pixel at two pixels per point, so the top edge runs
        // through the middle of a pixel row. Coverage near one half shows antialiasing; a hard
        // edge would give 0 or 1.
        shifted.offset = {4, 4.25};
        shifted.draw([&](QPainter& p) { p.fillPath(outline.path({0, 0, 60, 26}), Qt::black); });
        const double edge = shifted.alphaAt({30, 0});
        EXPECT_GT(edge, 0.3) << name;
        EXPECT_LT(edge, 0.7) << name;
    }
}

TEST(MarshmallowGeometryTest, TheLipIsAThinCrescentBelowTheTopFace) {
    // At 100 by 100 the crescent's tips are mirror images, 7.232 + 92.768 = 100, and it is 24 -
    // 21.5 = 2.5 thick in the middle.
    const MarshmallowGeometry g{100, 100};
    const auto rim = endPoints(g.rim());
    for (QPointF p :
         {QPointF(7.232, 8.208), QPointF(50, 21.5), QPointF(92.768, 8.208), QPointF(50, 24)})
        EXPECT_TRUE(hasPoint(rim, p)) << p.x() << "," << p.y();
    EXPECT_EQ(rim.front(), QPointF(7.232, 8.208));

    // The face extends one point past the canvas at the left, top and right, and ends below where
    // the lip begins, at 21.5, so the two meet without a gap in the middle.
    const QRectF top = g.top().boundingRect();
    EXPECT_EQ(top.left(), -1);
    EXPECT_EQ(top.top(), -1);
    EXPECT_EQ(top.right(), 101);
    EXPECT_NEAR(top.bottom(), 21.5, 1e-9);

    const auto under = endPoints(g.rimUnderside());
    // Three end points mean two segments, joined at the lip's lowest point.
    EXPECT_EQ(under.size(), 3u);
    EXPECT_TRUE(hasPoint(under, {50, 24}));
    EXPECT_TRUE(hasPoint(under, {92.768, 8.208}));
}

TEST(MarshmallowFlavorTest, ColourDataOfEveryFlavour) {
    // fromHex returns an optional, dereferenced here because the literal is a valid six-digit
    // colour.
    const RGB mint = *RGB::fromHex("CBEBBC");
    struct Case {
        MarshmallowFlavor flavor;
        std::optional<Pastel> pastel;
        RGB flat;
        GradientStop second;
        GradientStop third;
        QColor ink;
    };
    // The flat colour of the flavours without a pastel, classic included even though its side
    // stops are dark. A pastel flavour uses the pastel itself.
    const RGB cream{0.988, 0.961, 0.933};
    const QColor dark = QColor::fromRgbF(0.17f, 0.15f, 0.16f);
    const std::vector<Case> cases{
        {MarshmallowFlavor::classic,
         std::nullopt,
         cream,
         {{0.16, 0.16, 0.19}, 0.30},
         {{0.07, 0.07, 0.085}, 0.58},
         QColor::fromRgbF(1, 1, 1, 0.95f)},
        {MarshmallowFlavor::white,
         std::nullopt,
         cream,
         {{1.0, 0.99, 0.975}, 0.34},
         {{0.955, 0.94, 0.915}, 0.68},
         dark},
        {MarshmallowFlavor::toasted,
         std::nullopt,
         cream,
         {{0.995, 0.965, 0.90}, 0.34},
         {{0.97, 0.93, 0.85}, 0.66},
         QColor::fromRgbF(0.27f, 0.15f, 0.07f)},
        {MarshmallowFlavor::mint,
         Pastel::mint,
         mint,
         {mint, 0.34},
         {{mint.r * 0.965, mint.g * 0.965, mint.b * 0.965}, 0.68},
         dark},
    };
    for (const auto& c : cases) {
        const std::string name(rawValue(c.flavor));
        EXPECT_EQ(MarshmallowFlavors::pastel(c.flavor), c.pastel) << name;
        expectRGB(MarshmallowFlavors::flatRGB(c.flavor), c.flat, name);
        // Four stops run across the body, and the outer two must sit at exactly 0 and 1 so the
        // gradient spans its full width. The positions are compared exactly, the colours within
        // 1e-12.
        const auto sides = MarshmallowFlavors::sides(c.flavor);
        expectRGB(sides[1].color, c.second.color, name);
        EXPECT_EQ(sides[1].at, c.second.at) << name;
        expectRGB(sides[2].color, c.third.color, name);
        EXPECT_EQ(sides[2].at, c.third.at) << name;
        EXPECT_EQ(sides[0].at, 0) << name;
        EXPECT_EQ(sides[3].at, 1) << name;
        EXPECT_EQ(MarshmallowFlavors::ink(c.flavor), c.ink) << name;
    }
    // Pastel sides are capped at one.
    const auto peach = MarshmallowFlavors::sides(MarshmallowFlavor::peach);
    EXPECT_LE(peach[1].color.r, 1);
    // The last stop is 0.78 of the pastel; for peach, red is 0.78 * 244 / 255, about 0.746.
    expectRGB(peach[3].color, {0.78 * 244 / 255, 0.78 * 208 / 255, 0.78 * 182 / 255}, "peach");
}

TEST(MarshmallowDepthTest, TheLipCyclesThroughTheSkinEverySixteenSeconds) {
    // Without a coloured skin the lip is pure white whatever the clock says.
    for (PillColor plain : {PillColor::glass, PillColor::off})
        EXPECT_EQ((MarshmallowDepth{MarshmallowBuild::smooth, false, plain, 3}.lipColor()),
                  (RGB{1, 1, 1}));
    auto lip = [](double t) {
        return MarshmallowDepth{MarshmallowBuild::smooth, false, PillColor::rainbow, t}.lipColor();
    };
    // 5 and 21 are one period apart and must agree; 5 and 9 are a quarter period apart and must
    // not.
    expectRGB(lip(5), lip(21), "a period later");
    EXPECT_NE(lip(5), lip(9));
    // At t = 0 the bottom of the palette circle holds the third rainbow stop.
    expectRGB(lip(0), {0.2 + 0.8 * 0.2, 0.78 + 0.22 * 0.2, 0.31 + 0.69 * 0.2}, "start");
}

TEST(MarshmallowDepthTest, TheFlatVariantDrawsOnlyTheInkLens) {
    const QSizeF size(40, 42);
    PillCanvas flat(size);
    flat.draw([&](QPainter& p) {
        // The fields are positional: build, glassy, skin colour, time, scale, flavour, and flat
        // last. Glassy and flat are both bool, so swapping them would compile.
        MarshmallowDepth{MarshmallowBuild::smooth, false, PillColor::mint, 0, 1,
                         MarshmallowFlavor::mint,  true}
            .draw(p, size);
    });
    // The lens is centred across the width at 19 % of the height, y = 7.98. It must be opaque and
    // in mint's dark ink, red 0.17; the 0.01 covers 8-bit rounding.
    const QColor lens = flat.at({20, 0.19 * 42});
    EXPECT_EQ(lens.alpha(), 255);
    EXPECT_NEAR(lens.redF(), 0.17, 0.01);
    // One probe near the bottom and one near the left side, where the full depth would leave
    // shading, must stay empty.
    EXPECT_EQ(flat.alphaAt({20, 38}), 0);
    EXPECT_EQ(flat.alphaAt({3, 21}), 0);

    // Glassy wins over flat: the whole depth, with its bottom shade and sheen.
    PillCanvas glassy(size);
    glassy.draw([&](QPainter& p) {
        MarshmallowDepth{MarshmallowBuild::smooth, true, PillColor::mint, 0, 1,
                         MarshmallowFlavor::mint,  true}
            .draw(p, size);
    });
    EXPECT_GT(glassy.alphaAt({20, 41}), 0.1);
    EXPECT_GT(glassy.alphaAt({1, 30}), 0.1);
}

TEST(MarshmallowDepthTest, ClassicShowsAHighlightOtherFlavoursShowAThinEdge) {
    const QSizeF size(80, 84);
    auto draw = [&](MarshmallowFlavor flavor) {
        PillCanvas canvas(size, 6);
        canvas.draw([&](QPainter& p) {
            // Scale 2 goes with 80 by 84, twice the 40 by 42 used at scale 1, so lengths given in
            // units of s keep their proportion to the body.
            MarshmallowDepth{MarshmallowBuild::smooth, false, PillColor::off, 0, 2, flavor, false}
                .draw(p, size);
        });
        return canvas;
    };
    const PillCanvas classic = draw(MarshmallowFlavor::classic);
    const PillCanvas white = draw(MarshmallowFlavor::white);
    // The highlight ellipse sits on the top face, left of the middle.
    EXPECT_GT(classic.at({0.38 * 80, 0.07 * 84}).alphaF(),
              white.at({0.38 * 80, 0.07 * 84}).alphaF() + 0.2);
    // The thin black edge, 0.35 s inside the outline at the middle of the left side.
    const QColor edge = white.at({0.35 * 2 + 0.016 * 80 * 0.75, 42});
    EXPECT_GT(edge.alphaF(), 0.05);
    EXPECT_LT(edge.lightnessF(), 0.5);
    // Nothing spills outside the canvas.
    QPainterPath canvasRect;
    canvasRect.addRect(QRectF(QPointF(0, 0), size));
    EXPECT_EQ(classic.inkOutside(canvasRect, 0.5), 0);
    EXPECT_EQ(white.inkOutside(canvasRect, 0.5), 0);
}

TEST(MarshmallowDepthTest, ABodyAtRestDrawsTheSameFromFrameToFrame) {
    // The canvas is the same for every size drawn, so images of different bodies have equal
    // dimensions and differ only by their contents.
    auto draw = [](QSizeF size, MarshmallowFlavor flavor, double t) {
        PillCanvas canvas({60, 60});
        canvas.draw([&](QPainter& p) {
            MarshmallowDepth{MarshmallowBuild::smooth, false, PillColor::rainbow, t, 1, flavor}
                .draw(p, size);
        });
        return canvas.image;
    };
    const QImage first = draw({40, 42}, MarshmallowFlavor::white, 1);
    // A body 17 % wider and 12 % lower than the one at rest, as when squashed.
    EXPECT_NE(draw({46.8, 36.96}, MarshmallowFlavor::white, 1), first);
    EXPECT_NE(draw({40, 42}, MarshmallowFlavor::classic, 1), first);
    // Repeats the first drawing after another size and flavour were drawn in between, so nothing
    // kept from those may leak into it.
    EXPECT_EQ(draw({40, 42}, MarshmallowFlavor::white, 1), first);
    // Only the lip follows the clock.
    const QImage later = draw({40, 42}, MarshmallowFlavor::white, 5);
    EXPECT_NE(later, first);
    // The compared block is counted in pixels: 80 wide, rows 50 to 79, below the lip. If anything
    // there changed between times 1 and 5, more than the lip would depend on the clock.
    EXPECT_EQ(later.copy(0, 50, 80, 30), first.copy(0, 50, 80, 30));
}

TEST(MarshmallowFlavorTest, EverySideStopOfEveryFlavour) {
    const RGB sky = *RGB::fromHex("BCDCEB");
    // Pastel flavours derive their stops by scaling one colour by 0.8, 1, 0.965 and 0.78. Blue of
    // sky is 235 / 255, so the first stop gets 235 * 0.8 / 255, about 0.737. Each channel is held
    // at 1 at most.
    const auto scaled = [](const RGB& c, double f) {
        return RGB{std::min(c.r * f, 1.0), std::min(c.g * f, 1.0), std::min(c.b * f, 1.0)};
    };
    const std::vector<std::pair<MarshmallowFlavor, std::array<GradientStop, 4>>> cases{
        {MarshmallowFlavor::classic,
         {{{{0.008, 0.008, 0.008}, 0},
           {{0.16, 0.16, 0.19}, 0.30},
           {{0.07, 0.07, 0.085}, 0.58},
           {{0.004, 0.004, 0.004}, 1}}}},
        {MarshmallowFlavor::white,
         {{{{0.80, 0.785, 0.76}, 0},
           {{1.0, 0.99, 0.975}, 0.34},
           {{0.955, 0.94, 0.915}, 0.68},
           {{0.78, 0.765, 0.74}, 1}}}},
        {MarshmallowFlavor::toasted,
         {{{{0.88, 0.83, 0.74}, 0},
           {{0.995, 0.965, 0.90}, 0.34},
           {{0.97, 0.93, 0.85}, 0.66},
           {{0.86, 0.80, 0.70}, 1}}}},
        {MarshmallowFlavor::sky,
         {{{scaled(sky, 0.8), 0},
           {sky, 0.34},
           {scaled(sky, 0.965), 0.68},
           {scaled(sky, 0.78), 1}}}},
    };
    for (const auto& [flavor, stops] : cases) {
        const auto sides = MarshmallowFlavors::sides(flavor);
        for (std::size_t i = 0; i < stops.size(); ++i) {
            // Naming the flavour and stop index tells which of the sixteen stops failed.
            const std::string name = std::string(rawValue(flavor)) + " stop " + std::to_string(i);
            expectRGB(sides[i].color, stops[i].color, name);
            EXPECT_EQ(sides[i].at, stops[i].at) << name;
        }
    }
}

TEST(MarshmallowDepthTest, EachModeHasItsLayerOpacities) {
    struct Case {
        const char* name;
        bool glassy;
        MarshmallowFlavor flavor;
        MarshmallowDepthValues values;
    };
    // Glassy replaces the flavour's own opacities, so classic and toasted share this set. When not
    // glassy, classic has values of its own and the other flavours tested share one set. The seven
    // numbers are matched by position, so reordering the fields of MarshmallowDepthValues means
    // reordering them here.
    const MarshmallowDepthValues glassy{0.16, 0.20, 0.42, 0.16, 0.55, 0.16, 0.40};
    const MarshmallowDepthValues other{0.03, 0.10, 0.10, 0.02, 0, 0.10, 0.12};
    const std::vector<Case> cases{
        {"glassy classic", true, MarshmallowFlavor::classic, glassy},
        {"glassy toasted", true, MarshmallowFlavor::toasted, glassy},
        {"classic", false, MarshmallowFlavor::classic, {0.10, 0.28, 0.26, 0.08, 0.40, 0.32, 0.42}},
        {"white", false, MarshmallowFlavor::white, other},
        {"toasted", false, MarshmallowFlavor::toasted, other},
        {"peach", false, MarshmallowFlavor::peach, other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            (MarshmallowDepth{MarshmallowBuild::smooth, c.glassy, PillColor::off, 0, 1, c.flavor}
                 .values()),
            c.values)
            << c.name;
}

TEST(MarshmallowDepthTest, TheTopGlossReachesPastTheCanvasBeforeItIsBlurred) {
    // The top face runs one point beyond the canvas's left edge, so its blurred gloss fades
    // there as a blur of a shape ending one point outside does (to about 0.71 of the inside
    // at the edge), not as if cut at the edge (0.55). Large enough that only the gloss reaches
    // these two points of a classic body.
    const QSizeF size(400, 420);
    PillCanvas canvas(size);
    canvas.draw([&](QPainter& p) {
        MarshmallowDepth{MarshmallowBuild::smooth,  false, PillColor::off, 0, 1,
                         MarshmallowFlavor::classic}
            .draw(p, size);
    });
    const double inside = canvas.alphaAt({12, 16});
    // x = 0.25 is the centre of the first pixel column at two pixels per point, the closest sample
    // to the canvas's left edge.
    const double edge = canvas.alphaAt({0.25, 16});
    // The gloss fades from 0.26 to 0.08, classic's third and fourth opacities, over the top 24 %
    // of the height. At y = 16 that is 0.26 - 0.18 * 16 / 100.8, about 0.231.
    EXPECT_NEAR(inside, 0.26 - 0.18 * 16 / (0.24 * 420), 0.006);
    // The tolerance accepts 0.65 to 0.77, which keeps out the 0.55 of a gloss cut off at the edge.
    EXPECT_NEAR(edge / inside, 0.71, 0.06);
}

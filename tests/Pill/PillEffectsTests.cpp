/*
 * Checks the effects layer mostly through its static functions, which turn a size, a colour, a
 * voice level and a time into plain lists of bars, cells or dots that can be compared without
 * drawing. A few tests render a whole layer onto a canvas, where clearing, masking and overlap
 * show in the pixels. Expected values are worked out again here from the same constants, so a
 * change to a pitch, period or hash in the layer must be repeated in these tests. The comet alone
 * is reset around its tests, because its distance builds up across calls.
 */
#include "Pill/PillEffects.h"
#include "PillCanvas.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

using Layer = PillEffectsLayer;

// The comet's state is process-wide; every test starts it afresh.
struct CometReset {
    // Resetting at both ends keeps a test from inheriting distance or passing it on. The
    // destructor also runs when a failed ASSERT leaves the test early.
    CometReset() { reset(); }
    ~CometReset() { reset(); }
    static void reset() {
        Layer::cometLast.reset();
        Layer::cometExtra = 0;
    }
};

TEST(PillEffectsRim, WalksTheInsetCapsuleClockwiseFromTheTopLeft) {
    struct Case {
        double p;
        QSizeF size;
        QPointF expected;
    };
    // The straight part is 80 - 30 = 50 and the inset radius 30 / 2 - 2 = 13, so the top edge runs
    // from x = 15 to x = 65.
    const QSizeF wide(80, 30); // s = 50, r = 13 with inset 2
    const double r = 13;
    const double perimeter = 2 * M_PI * r + 100;
    // Each p is a distance along the rim divided by the perimeter. 25 lies half way along the top,
    // a further quarter turn after the top edge gives the rightmost point, and p = 1 wraps to the
    // start. With no straight part, half the way round is the bottom of the circle.
    for (const auto& c : {
             Case{0, wide, {15, 2}},
             Case{1, wide, {15, 2}},
             Case{25 / perimeter, wide, {40, 2}},
             Case{(50 + M_PI * r / 2) / perimeter, wide, {65 + r, 15}},
             Case{(50 + M_PI * r + 25) / perimeter, wide, {40, 28}},
             Case{0.5, {30, 30}, {15, 28}},
         }) {
        const QPointF at = Layer::rimPoint(c.p, c.size, 2);
        EXPECT_NEAR(at.x(), c.expected.x(), 1e-9) << c.p;
        EXPECT_NEAR(at.y(), c.expected.y(), 1e-9) << c.p;
    }
}

TEST(PillEffectsGradient, EndsAreTheFirstStopAndTheFarthest) {
    const RGB a{0, 0, 0}, b{0.5, 0.5, 0.5}, c{1, 0, 0};
    // A single stop serves as both ends.
    const auto one = Layer::gradientEnds({a});
    EXPECT_EQ(one.first, a);
    EXPECT_EQ(one.second, a);
    EXPECT_EQ(Layer::gradientEnds({b, a}).second, a);
    // A later stop as far as the best is not taken.
    const RGB tieLater{0, 1, 0};
    // Measured from a, b is about 0.87 away while c and tieLater are both exactly 1 away, so c
    // wins by coming first.
    EXPECT_EQ(Layer::gradientEnds({a, b, c, tieLater}).second, c);
    EXPECT_EQ(Layer::gradientEnds({a, c, b}).second, c);
}

TEST(PillEffectsEqualizer, NeverFewerThanFiveBarsAndLevelIsClamped) {
    struct Case {
        QSizeF size;
        int bars;
    };
    for (const auto& c : {Case{{36, 36}, 5}, Case{{58, 26}, 8}, Case{{98, 30}, 15}}) {
        const auto bars = Layer::equalizerBars(c.size, PillColor::mint, 0.5, 2);
        EXPECT_EQ(int(bars.size()), c.bars) << c.size.width();
        for (const auto& bar : bars) {
            EXPECT_NEAR(bar.rect.center().y(), c.size.height() / 2, 1e-9);
            EXPECT_GE(bar.rect.width(), 1.5);
        }
    }
    // All four calls share one time, so the bars are in the same phase and differ by level alone.
    // That allows exact comparison of the clamped pairs.
    const QSizeF size(98, 30);
    const auto quiet = Layer::equalizerBars(size, PillColor::mint, 0, 2);
    const auto below = Layer::equalizerBars(size, PillColor::mint, -1, 2);
    const auto loud = Layer::equalizerBars(size, PillColor::mint, 1, 2);
    const auto above = Layer::equalizerBars(size, PillColor::mint, 5, 2);
    for (std::size_t i = 0; i < quiet.size(); ++i) {
        EXPECT_EQ(quiet[i].rect, below[i].rect);
        EXPECT_EQ(loud[i].rect, above[i].rect);
        EXPECT_GT(loud[i].rect.height(), quiet[i].rect.height());
        // At silence a bar is 5 % of the height plus 3 % at its peak.
        EXPECT_LE(quiet[i].rect.height(), 0.08 * 30 + 1e-9);
    }
    // The core clamps its level to the same range: 7 counts as 1, and -2 falls to the resting
    // opacity.
    EXPECT_EQ(Layer::core(size, 7).halfSize, Layer::core(size, 1).halfSize);
    EXPECT_DOUBLE_EQ(Layer::core(size, -2).opacity, 0.22);
}

// A cell's breathing factor, from its grid place: each cell has its own period and phase.
double breathing(int i, int j, double t) {
    // Mixes the hash and keeps one of 10000 steps, giving a value from 0 up to but not including
    // 1.
    auto unit = [](std::uint64_t h) {
        std::uint64_t x = h * 0xFF51AFD7ED558CCDULL;
        x ^= x >> 33;
        return double(x % 10000) / 10000;
    };
    // Adding 50 keeps indices down to -50 from turning negative before the unsigned cast. The
    // multiplications bind tighter than the xor.
    std::uint64_t h = std::uint64_t(i + 50) * 73856093ULL ^ std::uint64_t(j + 50) * 19349663ULL;
    h ^= h >> 33;
    const double r1 = unit(h ^ 83492791ULL), r2 = unit(h ^ 166985582ULL);
    // The factor swings between 0.45 and 1. The period is 1.5 when r1 is 0 and approaches 4 as r1
    // nears 1.
    return 0.45 + 0.55 * (0.5 + 0.5 * std::sin(2 * M_PI * r2 + 2 * M_PI * t / (1.5 + 2.5 * r1)));
}

TEST(PillEffectsPixels, LatchedClearsTheMiddleAndSteadyCellsKeepTheirFade) {
    const QSizeF size(60, 36);
    const double pitch = 4.6;
    for (const double t : {0.0, 1.3, 2.9}) {
        for (const auto& cell : Layer::pixelCells(size, PillColor::mint, t, true, false)) {
            const double dx = cell.centre.x() - 30, dy = cell.centre.y() - 18;
            const double k = std::hypot(dx, dy);
            // The cleared middle has a radius of 1.6 * 4.6 = 7.36.
            EXPECT_GE(k, 1.6 * pitch);
            // Cells fade near the edge. The clearance already gives up half a cell and half a
            // point, 2.156 in all; a remaining 1.84 over 0.8 * 4.6 = 3.68 gives 0.5, and 3.68 or
            // more gives full strength.
            const double fade = std::min(
                Layer::cellClearance(dx, dy, 3.312 / 2 + 0.5, 60, 36) / (0.8 * pitch), 1.0);
            // While latched, the cells out to 2.9 * 4.6 = 13.34 hold still, and those beyond also
            // breathe.
            EXPECT_NEAR(cell.alpha, k < 2.9 * pitch ? fade : fade * breathing(cell.i, cell.j, t),
                        1e-12);
        }
        for (const auto& cell : Layer::pixelCells(size, PillColor::mint, t, false, false)) {
            const double dx = cell.centre.x() - 30, dy = cell.centre.y() - 18;
            const double d = Layer::cellClearance(dx, dy, 3.312 / 2 + 0.5, 60, 36);
            const double fade = std::min(d / (0.8 * pitch), 1.0);
            // Unlatched, the middle is filled and the steady zone is smaller, ending at 7.36.
            if (std::hypot(dx, dy) < 1.6 * pitch)
                EXPECT_DOUBLE_EQ(cell.alpha, fade);
            else
                EXPECT_NEAR(cell.alpha, fade * breathing(cell.i, cell.j, t), 1e-12);
            // Breathing is part of this alpha, so a cell near the edge can enter or leave the list
            // with time.
            EXPECT_GT(cell.alpha, 0.02);
        }
    }
    // Outer cells breathe: two moments differ somewhere.
    const auto a = Layer::pixelCells(size, PillColor::mint, 0, false, false);
    const auto b = Layer::pixelCells(size, PillColor::mint, 0.7, false, false);
    bool moved = false;
    // The two lists may differ in length, so only the indices they share are compared.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        moved = moved || a[i].alpha != b[i].alpha;
    EXPECT_TRUE(moved);
}

TEST(PillEffectsPixels, NarrowPillHasARoundPixelArea) {
    // The area is a circle of half the height, 18, about the centre (10, 18), although the pill is
    // just 20 wide.
    for (const auto& cell : Layer::pixelCells({20, 36}, PillColor::sky, 1, false, true))
        EXPECT_LT(std::hypot(cell.centre.x() - 10, cell.centre.y() - 18), 18);
}

TEST(PillEffectsPixels, LatchedStopMarkIsDrawnExceptAsAMask) {
    for (const auto style :
         {Layer::PixelStyle::lit, Layer::PixelStyle::edges, Layer::PixelStyle::mask}) {
        Layer layer;
        layer.effects = {PillEffect::pixels};
        layer.skin = PillColor::mint;
        layer.latched = true;
        layer.pixelStyle = style;
        PillCanvas canvas({60, 36});
        canvas.draw([&](QPainter& p) { layer.draw(p, {60, 36}); });
        // Latched cells leave the middle clear, so ink at this point comes from the stop mark.
        const QColor middle = canvas.at({30, 18});
        if (style == Layer::PixelStyle::mask) {
            EXPECT_EQ(middle.alpha(), 0);
        } else {
            EXPECT_GT(middle.alphaF(), 0.9);
            EXPECT_GT(middle.lightnessF(), 0.9);
        }
    }
}

TEST(PillEffectsComet, EarnsDistanceFromTheVoiceAndNeverGivesItBack) {
    CometReset fresh;
    const QSizeF size(98, 30);
    Layer::cometDots(size, PillColor::mint, 1, 10); // the first frame only records the time
    EXPECT_EQ(Layer::cometExtra, 0);
    // The same time again means no time has passed, so even a full voice earns nothing.
    Layer::cometDots(size, PillColor::mint, 1, 10);
    EXPECT_EQ(Layer::cometExtra, 0);
    Layer::cometDots(size, PillColor::mint, 0.5, 10.05);
    EXPECT_NEAR(Layer::cometExtra, 0.5 * 0.05 * 1.2, 1e-12);
    const double earned = Layer::cometExtra;
    Layer::cometDots(size, PillColor::mint, 1, 9); // backward
    EXPECT_EQ(Layer::cometExtra, earned);
    // Both inputs are capped: the level counts as 1 and the gap as 0.1, so one call earns at most
    // 1 * 0.1 * 1.2 = 0.12.
    Layer::cometDots(size, PillColor::mint, 7, 60); // a long pause, a loud voice
    EXPECT_NEAR(Layer::cometExtra, earned + 0.12, 1e-12);
}

TEST(PillEffectsComet, HeadLeadsSixteenShrinkingDotsOnTheRim) {
    CometReset fresh;
    const QSizeF size(98, 30);
    // A silent voice on a fresh state adds no distance, so the head's place follows from the time
    // alone.
    const auto dots = Layer::cometDots(size, PillColor::mint, 0, 1.5);
    ASSERT_EQ(dots.size(), 16u);
    // The base speed is 0.33 of the rim per unit of time, so at 1.5 the head is 0.495 of the way
    // round.
    const QPointF head = Layer::rimPoint(std::fmod(0.33 * 1.5, 1.0), size, 1.8);
    EXPECT_NEAR(dots[0].centre.x(), head.x(), 1e-9);
    EXPECT_NEAR(dots[0].centre.y(), head.y(), 1e-9);
    EXPECT_NEAR(dots[0].radius, 30 * 0.09 + 0.8, 1e-9);
    EXPECT_NEAR(dots[0].opacity, 0.85, 1e-12);
    for (std::size_t i = 1; i < dots.size(); ++i) {
        EXPECT_LT(dots[i].radius, dots[i - 1].radius);
        EXPECT_NEAR(dots[i].opacity, 0.85 * (1 - i / 16.0), 1e-12);
    }
}

TEST(PillEffectsParts, FirstEffectDecidesTheDots) {
    const QSizeF size(98, 30);
    // Fixes all arguments but the effects, so the tests below differ just in the list and its
    // order.
    auto parts = [&](PillEffects effects) {
        return Layer::parts(effects, size, PillColor::mint, 2, false, false, false, std::nullopt,
                            FaceStyle::classic, GlassesStyle::visor, 0.2, std::nullopt);
    };
    EXPECT_TRUE(parts({}).empty());
    EXPECT_TRUE(parts({PillEffect::comet, PillEffect::core}).empty());
    const auto pixels = parts({PillEffect::pixels});
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(parts({PillEffect::pixels, PillEffect::face}), pixels);
    for (const auto& part : pixels)
        EXPECT_DOUBLE_EQ(part.radius, 0.36 * 4.6);
    const auto bars = parts({PillEffect::equalizer, PillEffect::face});
    // Each of the 15 bars gives three dots in a row: one end, the middle and the other end. Part
    // coordinates are measured from the pill's centre, so the middle dot has y = 0.
    ASSERT_EQ(bars.size(), 15u * 3);
    EXPECT_EQ(bars[0].point.x(), bars[2].point.x());
    EXPECT_EQ(bars[1].point.y(), 0);
    EXPECT_NEAR(bars[0].point.y(), -bars[2].point.y(), 1e-12);
    const auto gradient = parts({PillEffect::gradient});
    ASSERT_EQ(gradient.size(), 39u);
    // The first dot sits at -(98 / 2 - 10.5) = -38.5 across and -6.6 down from the centre.
    EXPECT_NEAR(gradient[0].point.x(), -(49 - 0.35 * 30), 1e-9);
    EXPECT_NEAR(gradient[0].point.y(), -0.22 * 30, 1e-9);
    EXPECT_EQ(gradient[0].radius, 1.8);
}

TEST(PillEffectsParts, LatchedPixelsAreWhiteInTheMiddleAndFacesBendRoundTheRim) {
    const QSizeF size(36, 36);
    const auto cells =
        Layer::parts({PillEffect::pixels}, size, PillColor::ocean, 0, true, false, true,
                     std::nullopt, FaceStyle::classic, GlassesStyle::visor, 0.2, std::nullopt);
    for (const auto& part : cells)
        if (std::hypot(part.point.x(), part.point.y()) < 1.6 * 6.6) {
            EXPECT_EQ(part.color, (RGB{1, 1, 1}));
        }
    const auto flat =
        Layer::parts({PillEffect::face}, size, PillColor::mint, 0, false, false, false,
                     RGB{0.2, 0.1, 0}, FaceStyle::classic, GlassesStyle::visor, 0.2, std::nullopt);
    const auto bent =
        Layer::parts({PillEffect::face}, size, PillColor::mint, 0, false, false, false,
                     RGB{0.2, 0.1, 0}, FaceStyle::classic, GlassesStyle::visor, 0.2, 10.0);
    // Bending moves dots without adding or dropping any, which lets the loop pair them by index.
    ASSERT_EQ(flat.size(), bent.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        // With the centre at 0, a dot 5 to the right lands at 10 * sin(0.5) = 4.79. The given ink
        // replaces the skin colour.
        EXPECT_NEAR(bent[i].point.x(), 10 * std::sin(std::clamp(flat[i].point.x() / 10, -1.4, 1.4)),
                    1e-12);
        EXPECT_EQ(bent[i].color, (RGB{0.2, 0.1, 0}));
    }
}

// The comet's head spills over the rim; the frame clips it to the pill.
TEST(PillEffectsDrawing, EffectsBesidesTheCometStayInTheirCanvas) {
    Layer layer;
    // The comet is left out because its head, with a radius of 3.5 and its centre 1.8 inside the
    // edge, reaches 1.7 beyond a pill 30 high.
    layer.effects = {PillEffect::core, PillEffect::equalizer, PillEffect::face};
    layer.skin = PillColor::rainbow;
    layer.level = 0.8;
    layer.t = 4;
    PillCanvas canvas({98, 30}, 10);
    canvas.draw([&](QPainter& p) { layer.draw(p, {98, 30}); });
    QPainterPath area;
    area.addRect(QRectF(0, 0, 98, 30));
    EXPECT_EQ(canvas.inkOutside(area), 0);
    // The equalizer's middle bar is inked at the centre.
    EXPECT_GT(canvas.alphaAt({49, 15}), 0.5);
}

TEST(PillEffectsCells, ClearanceIsPositiveOnlyStrictlyInsideTheCapsule) {
    // A 40 x 20 capsule: straight part from -10 to 10, radius 10.
    EXPECT_GT(PillEffectsLayer::cellClearance(0, 0, 2, 40, 20), 0);
    // Clearance is the half height, less the distance to the straight middle line, less the
    // margin. At the end of that line the distance is still 0, so the full 10 remains.
    EXPECT_DOUBLE_EQ(PillEffectsLayer::cellClearance(10, 0, 0, 40, 20), 10);
    // 10 - 8 - 2 = 0, so a cell that just touches the edge does not count as inside.
    EXPECT_LE(PillEffectsLayer::cellClearance(0, 8, 2, 40, 20), 0);
    // Narrower than tall: a round area.
    EXPECT_DOUBLE_EQ(PillEffectsLayer::cellClearance(0, 0, 0, 10, 20), 10);
}

} // namespace

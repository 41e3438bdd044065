/*
 * Checks PillDots against the orb engine. placement() and rimStyle() supply the inputs,
 * PillDots::frame turns them into discs and lines, and engineDots() gives the engine's dots for
 * the same state and time, to compare one by one. The progress p runs from 0, when dots start on
 * the rim or at the parts, to 1, when they stand at their engine places. One test paints through
 * PillDots::draw and looks at the pixels; the rest work on numbers alone.
 */
#include "Pill/PillDots.h"
#include "PillCanvas.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using PillDots::Placement;
using PillDots::Style;

constexpr double pi = std::numbers::pi;

// The preset is resolved for the same 26 points as the box, and the time is fixed so that frames
// and engine dots can be compared.
Placement placement(OrbState orb, double p, QSizeF pill = {65.45, 36}, QPointF offset = {0, 0}) {
    return {orb, OrbPreset::resolve(orb, 26), 26, pill, offset, p, 3.25};
}

// Red and blue for the rim, with the options left empty. The values go by member order, so a
// member added in the middle of Style would shift them.
Style rimStyle() {
    return {{{1, 0, 0}, {0, 0, 1}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
}

// Must pick the same engine call and time, t times the preset's speed, as the code under test, or
// the comparisons fail. States without a case of their own use the ribbon.
std::vector<OrbDot> engineDots(const Placement& place) {
    const double t = place.t * place.preset.speed;
    switch (place.orb) {
    case OrbState::connecting:
        return OrbEngine::web(place.orbSize, t, place.preset).dots;
    case OrbState::listening:
        return OrbEngine::wave(place.orbSize, t, place.preset, 0);
    case OrbState::working:
        return OrbEngine::orbits(place.orbSize, t, place.preset);
    default:
        return OrbEngine::ribbon(place.orbSize, t, place.preset);
    }
}

TEST(PillDotsArrival, ArrivedDotsStandAtTheirEnginePlacesWithTheFinishOfTheBody) {
    struct Case {
        const char* name;
        bool dark;
        std::optional<RGB> ink;
        double radius;
    };
    for (const auto orb : allOrbStates)
        for (const Case& c :
             {Case{"dark", true, std::nullopt, 1.3}, Case{"light", false, std::nullopt, 1},
              Case{"ink", false, RGB{0.17, 0.15, 0.16}, 1.45}}) {
            Style style = rimStyle();
            style.ink = c.ink;
            const auto place = placement(orb, 1, {65.45, 36}, {4, -2});
            const auto dots = engineDots(place);
            const auto frame = PillDots::frame(place, style, c.dark);
            ASSERT_EQ(frame.discs.size(), dots.size()) << c.name;
            for (std::size_t i = 0; i < dots.size(); ++i) {
                const auto& d = frame.discs[i];
                // The box is 26 points; its centre sits 4 right and 2 up of the body's centre.
                EXPECT_NEAR(d.centre.x(), 65.45 / 2 + 4 + dots[i].x - 13, 1e-9) << c.name;
                EXPECT_NEAR(d.centre.y(), 18 - 2 + dots[i].y - 13, 1e-9) << c.name;
                EXPECT_NEAR(d.radius, c.radius * dots[i].r, 1e-9) << c.name;
                const double a = dots[i].a;
                // Ink and dark bodies lift faint dots: an engine opacity of 0.5 becomes 0.15 + 0.8
                // = 0.95 on dark and 1 with ink, while a light body keeps 0.5.
                const double o = c.ink    ? std::min(0.3 * a + 0.85, 1.0)
                                 : c.dark ? std::min(0.3 * a + 0.8, 1.0)
                                          : a;
                EXPECT_NEAR(d.opacity, o, 1e-9) << c.name;
                if (c.ink) {
                    EXPECT_EQ(d.color, *c.ink);
                }
            }
        }
}

TEST(PillDotsArrival, AtTheStartLinesAreHiddenAndEachRuleShowsAsItShould) {
    const auto place = placement(OrbState::connecting, 0);
    Style bloom = rimStyle();
    bloom.bloom = true;
    const auto bloomed = PillDots::frame(place, bloom, true);
    EXPECT_TRUE(bloomed.lines.empty());
    for (const auto& d : bloomed.discs)
        EXPECT_EQ(d.opacity, 0);
    // On a dark body the arriving dots show at once on the rim, in the rim's colours.
    const auto rim = PillDots::frame(place, rimStyle(), true);
    // 0.8 is what the dark rule gives for an engine opacity of 0, and 0.85 below is the same for
    // ink.
    for (const auto& d : rim.discs)
        EXPECT_NEAR(d.opacity, 0.8, 1e-12);
    const auto light = PillDots::frame(place, rimStyle(), false);
    for (const auto& d : light.discs)
        EXPECT_EQ(d.opacity, 0);
    Style inked = rimStyle();
    inked.ink = RGB{0.27, 0.15, 0.07};
    for (const auto& d : PillDots::frame(place, inked, false).discs) {
        EXPECT_NEAR(d.opacity, 0.85, 1e-12);
        EXPECT_EQ(d.color, *inked.ink);
    }
}

TEST(PillDotsArrival, EmptyPartsBehaveAsNoParts) {
    for (const bool bloom : {false, true}) {
        Style none = rimStyle();
        none.bloom = bloom;
        Style empty = none;
        // Present but empty differs from absent: choosing a part by remainder needs at least one,
        // so an empty list has to give the result of no parts.
        empty.parts = std::vector<PillPart>{};
        for (const double p : {0.1, 0.5, 0.9}) {
            const auto place = placement(OrbState::working, p);
            const auto a = PillDots::frame(place, none, true);
            const auto b = PillDots::frame(place, empty, true);
            ASSERT_EQ(a.discs.size(), b.discs.size());
            for (std::size_t i = 0; i < a.discs.size(); ++i) {
                EXPECT_EQ(a.discs[i].centre, b.discs[i].centre);
                EXPECT_EQ(a.discs[i].opacity, b.discs[i].opacity);
            }
        }
    }
}

TEST(PillDotsArrival, PartsGatherTheDotsInTheirColours) {
    Style style = rimStyle();
    style.parts = std::vector<PillPart>{{{-6, 0}, {0, 1, 0}, 2}, {{6, 0}, {1, 1, 0}, 2}};
    const auto place = placement(OrbState::composing, 0);
    const auto frame = PillDots::frame(place, style, false);
    for (std::size_t i = 0; i < frame.discs.size(); ++i) {
        // 37 is odd, so with two parts the dots take turns: 0, then 37 % 2 = 1, then 74 % 2 = 0.
        const PillPart& part = (*style.parts)[(37 * i) % 2];
        // Part points are measured from the body's centre, so the centre is taken off first. The
        // limit below comes to (0.35 + 0.65) * 2 = 2, the part's own radius.
        const QPointF from = frame.discs[i].centre - QPointF(65.45 / 2, 18);
        // Each dot starts fanned round its part, within the fan's widest spread.
        EXPECT_LE(std::hypot(from.x() - part.point.x(), from.y() - part.point.y()),
                  (0.35 + 0.1625 * 4) * part.radius + 1e-9);
        EXPECT_EQ(frame.discs[i].color, part.color);
    }
}

TEST(PillDotsRim, StartDistanceAlongTheAngle) {
    struct Case {
        double angle;
        double halfLength;
        double radius;
        double expected;
    };
    // Straight up or down the rim is one radius away; along the length the straight half is added,
    // 14.7 + 15.5 = 30.2. With no straight half the body is a circle, and the angle makes no
    // difference.
    for (const auto& c : {Case{pi / 2, 14.7, 15.5, 15.5}, Case{-pi / 2, 14.7, 15.5, 15.5},
                          Case{0, 14.7, 15.5, 30.2}, Case{pi, 14.7, 15.5, 30.2},
                          Case{pi / 4, 0, 10, 10}, Case{pi / 6, 0, 10, 10}})
        EXPECT_NEAR(PillDots::rimDistance(c.angle, c.halfLength, c.radius), c.expected, 1e-9)
            << c.angle;
}

TEST(PillDotsRim, ArrivingDotsStayInsideACircleBody) {
    const QSizeF circle(36, 36);
    for (const double p : {0.05, 0.2, 0.4, 0.7})
        for (const auto orb : allOrbStates) {
            const auto frame = PillDots::frame(placement(orb, p, circle), rimStyle(), false);
            for (const auto& d : frame.discs) {
                // The whole disc must keep 1 point from the edge: one of radius 1.5 may have its
                // centre at most 15.5 from the middle.
                const double from = std::hypot(d.centre.x() - 18, d.centre.y() - 18);
                EXPECT_LE(from, 18 - (d.radius + 1) + 1e-9) << p;
            }
        }
}

TEST(PillDotsColour, ColourfulDotsScaleTheSampledStopAndDarkInvertsLines) {
    Style style = rimStyle();
    // A single stop makes the sampled colour 0.5 for every dot, which leaves the dot's white as
    // the only thing that varies: 0 gives 0.225 and 1 gives 0.6.
    style.dots = std::vector<RGB>{{0.5, 0.5, 0.5}};
    const auto place = placement(OrbState::connecting, 1);
    const auto dots = engineDots(place);
    const auto light = PillDots::frame(place, style, false);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const double g = std::clamp(dots[i].white, 0.0, 1.0);
        const double k = std::min((0.45 + 0.75 * g) * 0.5, 1.0);
        EXPECT_NEAR(light.discs[i].color.r, k, 1e-9);
    }
    // The large web has links to draw.
    Placement wide = place;
    // Size and preset change together, because a preset is resolved for one size.
    wide.orbSize = 40;
    wide.preset = OrbPreset::resolve(OrbState::connecting, 40);
    const auto lines = OrbEngine::web(40, wide.t * wide.preset.speed, wide.preset).lines;
    const auto dark = PillDots::frame(wide, rimStyle(), true);
    ASSERT_EQ(dark.lines.size(), lines.size());
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(dark.lines[i].color.r, 1 - lines[i].white, 1e-12);
        EXPECT_NEAR(dark.lines[i].opacity, lines[i].a, 1e-12);
        EXPECT_EQ(dark.lines[i].width, lines[i].w);
    }
    EXPECT_NEAR(PillDots::frame(wide, rimStyle(), false).lines[0].color.r, lines[0].white, 1e-12);
}

TEST(PillDotsDrawing, EveryVisibleDiscIsInkedAtItsCentre) {
    const auto place = placement(OrbState::working, 1);
    const auto frame = PillDots::frame(place, rimStyle(), true);
    PillCanvas canvas(place.pill);
    canvas.draw([&](QPainter& p) { PillDots::draw(p, place, rimStyle(), true); });
    // Small or faint discs are passed over, so the count makes sure that more than three were
    // really looked at.
    int checked = 0;
    for (const auto& d : frame.discs)
        if (d.radius >= 1 && d.opacity >= 0.5) {
            EXPECT_GT(canvas.alphaAt(d.centre), 0.3);
            ++checked;
        }
    EXPECT_GT(checked, 3);
    // Nothing beyond the box's reach.
    QPainterPath box;
    box.addRect(QRectF(65.45 / 2 - 13, 18 - 13, 26, 26).adjusted(-4, -4, 4, 4));
    EXPECT_EQ(canvas.inkOutside(box), 0);
}

TEST(PillDotsBloom, RimDotWaitsThenLandsAndLinesWaitForTheBloom) {
    // A dot with second argument 1 keeps the starting scale of 0.15 until 0.2 has passed, and
    // lines stay hidden up to 0.75 when blooming. Without bloom they are already at 0.25 halfway.
    EXPECT_DOUBLE_EQ(PillDots::bloomScale(0, 0), 0.15);
    EXPECT_DOUBLE_EQ(PillDots::bloomScale(0.2, 1), 0.15);
    EXPECT_GT(PillDots::bloomScale(0.21, 1), 0.15);
    EXPECT_DOUBLE_EQ(PillDots::bloomScale(1, 1), 1);
    EXPECT_EQ(PillDots::lineFactor(0.75, true), 0);
    EXPECT_GT(PillDots::lineFactor(0.76, true), 0);
    EXPECT_DOUBLE_EQ(PillDots::lineFactor(0.5, false), 0.25);
}

} // namespace

/*
 * Checks how the glow around a pill depends on level, colour, clock and outline, first through its
 * computed numbers and then through pixels painted on small canvases. The first group draws the
 * glow by itself; the second adds a beam built from the glow's own options and handed to the same
 * draw call. The beam tests largely compare two renderings that differ in one respect, so the
 * beam's share is whatever changes between them. The switch in BeamResources is shared by these
 * tests, so code that sets it has to put it back to false before anything else is drawn.
 */
#include "Beam/BeamResources.h"
#include "Beam/BorderBeam.h"
#include "ImageDifference.h"
#include "Pill/ListeningGlow.h"
#include "Pill/PillView.h"
#include "PillCanvas.h"
#include "PillLooks.h"
#include "Ui/OffscreenLayer.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// With no build set the outline is the plain capsule; naming a MarshmallowBuild selects the
// marshmallow body instead.
const PillOutline capsule{};

} // namespace

TEST(ListeningGlowTest, WidthAndTurnFollowLevelHeightAndClock) {
    struct Case {
        double level, height, width;
    };
    // The width runs linearly from 7 % to 20 % of the height as the level goes from 0 to 1, and
    // the height counts for at most 30: level 0.5 at 26 gives 0.135 * 26 = 3.51, level 1 at 44
    // gives 0.2 * 30 = 6. Levels outside 0 to 1 are clamped and NaN counts as 0.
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
    // One turn takes 16 seconds, or 22.5 degrees a second, so 4 gives 90 and 20 wraps to 90 again.
    // A negative time keeps its sign: -4 gives -90, not 270.
    for (const Turn& c : std::vector<Turn>{{4, 90}, {16, 0}, {0, 0}, {-4, -90}, {20, 90}})
        EXPECT_NEAR((ListeningGlow{0, PillColor::glass, c.t, capsule}.turnDegrees()), c.degrees,
                    1e-9)
            << c.t;
}

TEST(ListeningGlowTest, NothingShowsOutsideTheOutlineAndTheRimLiesJustInside) {
    for (const PillOutline& outline : {capsule, PillOutline{MarshmallowBuild::smooth}}) {
        const QSizeF size(80, 30);
        PillCanvas canvas(size, 4);
        canvas.draw([&](QPainter& p) {
            ListeningGlow{1, PillColor::rainbow, 2, outline}.draw(p, size);
        });
        const QPainterPath shape = outline.path(QRectF(QPointF(0, 0), size));
        EXPECT_EQ(canvas.inkOutside(shape, 0.5), 0) << bool(outline.tavrin);
        // Both probes sit halfway along the pill: one 0.6 below the top edge, where the rim must
        // be strong, and one at the centre, which has to stay nearly clear even at full level.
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
    // Nine stops with the last closing the circle leave eight steps of 45 degrees, so stops 2 and
    // 4 sit at 90 and 180 degrees. Clockwise from the right, that is the bottom and then the left.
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
    // Without this check a band that drew nothing would pass the comparison above.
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
    // Four points in, the band of level 1 is 0.2 * 30 = 6 wide and still reaches the probe, while
    // that of level 0 is only 0.07 * 30 = 2.1 wide.
    EXPECT_GT(alphaAt(1, {40, 4}), alphaAt(0, {40, 4}) + 0.1);
    // At level 0.3 the band is 0.109 * 30 = 3.27 wide, so this probe lies within both bands and
    // compares their strength.
    EXPECT_GT(alphaAt(1, {40, 2}), alphaAt(0.3, {40, 2}));
}

namespace {

const QSizeF pill(200, 44);

// bandOnly takes precedence over a beam, and a null beam selects the plain draw, so one helper
// yields each rendering to be compared.
QImage drawn(const ListeningGlow& glow, BorderBeam* beam, bool bandOnly = false) {
    PillCanvas canvas(pill);
    canvas.draw([&](QPainter& p) {
        if (bandOnly)
            glow.drawBand(p, pill);
        else if (beam)
            glow.draw(p, pill, *beam);
        else
            glow.draw(p, pill);
    });
    return canvas.image;
}

} // namespace

TEST(BeamGlowTest, ThePillBeamsOptions) {
    struct Case {
        double level, strokeOpacity;
    };
    // The clamped level raises the stroke opacity from 1.2 at silence to 1.6 at full level; 1.7
    // behaves as 1 and -1 as 0.
    for (const Case& c : std::vector<Case>{{0, 1.2}, {1, 1.6}, {1.7, 1.6}, {-1, 1.2}}) {
        const BorderBeamOptions o =
            ListeningGlow{c.level, PillColor::rainbow, 0, capsule}.beamOptions(30);
        EXPECT_DOUBLE_EQ(o.tuning.strokeOpacity, c.strokeOpacity) << c.level;
        EXPECT_EQ(o.tuning.innerOpacity, 0);
        EXPECT_EQ(o.tuning.bloomOpacity, 0);
        EXPECT_EQ(o.tuning.glowBoost, 1);
        EXPECT_FALSE(o.tuning.coreBlur || o.tuning.bloomBlur || o.tuning.glowBrightness ||
                     o.tuning.glowSaturate);
        EXPECT_EQ(o.size, BeamSize::pulseInner);
        EXPECT_EQ(o.colorVariant, BeamColorVariant::colorful);
        EXPECT_EQ(o.theme, BeamTheme::dark);
        EXPECT_FALSE(o.staticColors);
        EXPECT_FALSE(o.duration);
        // Half of the height 30 passed to beamOptions, which is the radius of a capsule's round
        // ends.
        EXPECT_EQ(o.borderRadius, 15);
        EXPECT_EQ(o.brightness, 1.4);
        EXPECT_EQ(o.saturation, 1.4);
        EXPECT_EQ(o.hueRange, 30);
        EXPECT_EQ(o.strength, 1);
        EXPECT_FALSE(o.onActivate || o.onDeactivate);
    }
}

TEST(BeamGlowTest, OnlyTheRainbowCapsuleWearsTheBeamAndTheBandStaysBeneathIt) {
    const ListeningGlow beamed{0.6, PillColor::rainbow, 8, capsule};
    BorderBeam beam(beamed.beamOptions(pill.height()));
    const QImage withBeam = drawn(beamed, &beam);
    EXPECT_GT(differing(withBeam, drawn(beamed, nullptr)), 200);
    // Every pixel of the band is at least as strong with the beam over it.
    const QImage band = drawn(beamed, nullptr, true);
    // The one unit of slack on the 0 to 255 alpha scale allows for rounding when the beam is
    // blended over the band.
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            ASSERT_GE(qAlpha(withBeam.pixel(x, y)) + 1, qAlpha(band.pixel(x, y))) << x << "," << y;

    struct Case {
        const char* name;
        ListeningGlow glow;
        bool disabled;
    };
    for (const Case& c :
         std::vector<Case>{{"marshmallow",
                            {0.6, PillColor::rainbow, 8, PillOutline{MarshmallowBuild::smooth}},
                            false},
                           {"mint", {0.6, PillColor::mint, 8, capsule}, false},
                           {"glass", {0.6, PillColor::glass, 8, capsule}, false},
                           {"beams switched off", beamed, true}}) {
        // The flag must be set before usesBeam and both drawings, and reset before the next case.
        // The checks in between are EXPECT, not ASSERT, so a failure can't leave the loop with
        // beams still switched off.
        BeamResources::disabled = c.disabled;
        EXPECT_FALSE(c.glow.usesBeam()) << c.name;
        // A usable beam is passed on purpose: the glow has to ignore it and draw exactly what it
        // draws with none.
        BorderBeam other(beamed.beamOptions(pill.height()));
        EXPECT_TRUE(drawn(c.glow, &other) == drawn(c.glow, nullptr)) << c.name;
        BeamResources::disabled = false;
    }
    EXPECT_TRUE(beamed.usesBeam());
}

TEST(BeamGlowTest, TheBeamRunsOnAQuarterOfThePillClock) {
    const ListeningGlow glow{0.3, PillColor::rainbow, 8, capsule};
    BorderBeam beam(glow.beamOptions(pill.height()));
    const QImage atEight = drawn(glow, &beam);
    // Drawing again with the same beam object must not move it on; its picture depends on the time
    // given, not on how often it was drawn.
    EXPECT_TRUE(drawn(glow, &beam) == atEight);
    PillCanvas composed(pill);
    // Rebuilds the beamed glow by hand: the band first, then the beam on a layer of its own,
    // masked to the capsule before it is laid over. The beam gets time 2 because the pill's clock
    // stands at 8.
    composed.draw([&](QPainter& p) {
        glow.drawBand(p, pill);
        const QRectF rect(QPointF(0, 0), pill);
        OffscreenLayer layer(p, rect);
        layer.paint([&](QPainter& l) { beam.drawOver(l, rect, 2); });
        layer.maskWith(capsule.path(rect));
        layer.drawInto(p);
    });
    EXPECT_TRUE(composed.image == atEight);
    const ListeningGlow later{0.3, PillColor::rainbow, 9, capsule};
    EXPECT_TRUE(drawn(later, &beam) != atEight);
}

TEST(BeamGlowTest, TheRainbowPillFramesShowAMovingBeamAlongTheRim) {
    const QString folder = QStringLiteral(TAVRIN_ARTIFACT_DIR) + "/beam";
    ASSERT_TRUE(QDir().mkpath(folder));
    PillInput input;
    input.phase = AppState::Phase::listening;
    input.presented = true;
    input.level = 0.6;
    const PillLook look = lookOf(PillColor::rainbow, PillFinish::solid);
    const auto render = [&](double t, bool beams) {
        // The switch is set before the view is built and released after rendering, so it covers
        // construction as well as drawing.
        BeamResources::disabled = !beams;
        PillView view(input, look, t);
        // copy() detaches the pixels from the view, which is destroyed when the lambda returns.
        QImage image = view.render({420, 100}, 2, t).copy();
        BeamResources::disabled = false;
        return image;
    };
    std::vector<QImage> frames;
    // On the beam's quarter clock these times are 1, 1.625, 2.25 and 2.875.
    for (const double t : {4.0, 6.5, 9.0, 11.5}) {
        const QImage frame = render(t, true);
        ASSERT_EQ(frame.size(), QSize(840, 200));
        ASSERT_TRUE(frame.save(folder + QStringLiteral("/rainbow-t%1.png").arg(t)));
        // The beam is along the rim: the frame without it differs there and nowhere else.
        const QImage plain = render(t, false);
        EXPECT_GT(differing(frame, plain), 500) << t;
        for (const QPoint centre : {QPoint(420, 100)})
            EXPECT_EQ(frame.pixel(centre), plain.pixel(centre)) << t;
        // A frame joins the list only after this loop, so it is compared with its predecessors and
        // not with itself.
        for (const QImage& earlier : frames)
            EXPECT_GT(differing(frame, earlier), 200) << t;
        frames.push_back(frame);
    }
}

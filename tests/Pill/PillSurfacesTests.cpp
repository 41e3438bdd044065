/*
 * Draws the galaxy, material, sparkle and voice-light surfaces onto small canvases and reads the
 * pixels back, because their promises show in the finished picture. Typically a lambda hands the
 * canvas's painter to a surface's draw, and the test then samples colours or looks for ink outside
 * a path. Where a value can be worked out by hand, the test does so: sparks are read directly
 * through particle(), and one galaxy test repeats the gradient and nebula arithmetic beside the
 * drawing. Time is passed in as a plain number, so nothing here waits for a clock.
 */
#include "Pill/PillSurfaces.h"
#include "PillCanvas.h"

#include <gtest/gtest.h>
#include <numbers>

namespace {

const PillOutline capsule{};
const PillOutline body{MarshmallowBuild::smooth, CornerStyle::continuous, 0};

// The plain mean of the three channels, from 0 to 1. Alpha is left out, so callers that care about
// coverage ask for it separately.
double brightness(const QColor& c) {
    return (c.redF() + c.greenF() + c.blueF()) / 3;
}

} // namespace

TEST(GalaxySurfaceTest, TheStarsFollowFromTheSeed) {
    const auto& stars = GalaxySurface::stars();
    // Stops the test here if the count is off, since the lines below index the first star.
    ASSERT_EQ(stars.size(), 110u);
    EXPECT_DOUBLE_EQ(stars[0].x, 0.057252051774412394);
    EXPECT_DOUBLE_EQ(stars[0].y, 0.49230677355080843);
    EXPECT_DOUBLE_EQ(stars[0].r, 0.8197351168375462);
    EXPECT_DOUBLE_EQ(stars[0].phase, 3.8669784203357995);
    EXPECT_DOUBLE_EQ(stars[0].rate, 2.811654687020928);
    // The same address on a second call means the list is built once and shared. References held
    // by a caller therefore stay good from frame to frame.
    EXPECT_EQ(&GalaxySurface::stars(), &stars);
    for (const auto& star : stars) {
        EXPECT_GE(star.r, 0.35);
        EXPECT_LT(star.r, 1.0);
        EXPECT_GE(star.rate, 0.8);
        EXPECT_LT(star.rate, 3.0);
    }
}

TEST(GalaxySurfaceTest, TheQuietAreaIsDarkAndStarless) {
    const QSizeF size(120, 40);
    // The {10, 0} offset moves the quiet area's centre from the canvas middle (60, 20) to (70,
    // 20), which is where the samples below are taken.
    auto draw = [&](double quiet, double t) {
        PillCanvas canvas(size);
        canvas.draw([&](QPainter& p) { GalaxySurface{t, quiet, {10, 0}, false}.draw(p, size); });
        return canvas;
    };
    // Over many frames stars cross the middle when nothing keeps them out.
    double brightestOpen = 0, brightestQuiet = 0;
    // Forty frames, from 0 to 58.5 seconds. Each pair differs in the quiet radius alone, so any
    // difference between the two maxima comes from it.
    for (double t = 0; t < 60; t += 1.5) {
        const PillCanvas open = draw(0, t), quiet = draw(8, t);
        for (double x = 62; x <= 78; x += 0.5)
            for (double y = 12; y <= 28; y += 0.5) {
                // Keeps samples within 6 points of the quiet centre, 2 points inside the radius of
                // 8, so the rim of the quiet area doesn't count.
                if (std::hypot(x - 70, y - 20) > 6)
                    continue;
                brightestOpen = std::max(brightestOpen, brightness(open.at({x, y})));
                brightestQuiet = std::max(brightestQuiet, brightness(quiet.at({x, y})));
            }
    }
    // Guards the next line: if no star ever crossed the open middle, a dark quiet area would prove
    // nothing.
    EXPECT_GT(brightestOpen, 0.6);
    EXPECT_LT(brightestQuiet, 0.4) << brightestOpen;
    EXPECT_LT(brightness(draw(8, 0).at({70, 20})), brightness(draw(0, 0).at({70, 20})));
}

TEST(GalaxySurfaceTest, ANarrowCanvasCentresTheDesignAndDrawsNothingOutside) {
    const QSizeF size(40, 40);
    PillCanvas canvas(size, 10);
    canvas.draw([&](QPainter& p) { GalaxySurface{3, 0, {}, true}.draw(p, size); });
    QPainterPath view;
    view.addRect(QRectF(QPointF(0, 0), size));
    EXPECT_EQ(canvas.inkOutside(view, 0.25), 0);
    EXPECT_EQ(canvas.alphaAt({20, 20}), 1);
}

TEST(PillMaterialTest, TheBodyFollowsSkinOutlineAndFlavour) {
    const QSizeF size(40, 42);
    struct Case {
        std::string name;
        PillMaterial material;
        RGB centre;
        double tolerance;
    };
    const RGB nearBlack{0.01, 0.01, 0.012};
    const RGB mint = MarshmallowFlavors::flatRGB(MarshmallowFlavor::mint);
    // The expected colour belongs to the sampled point. The image case is compared with the second
    // entry of the flavour's sides and gets eight times the tolerance of the two flat colours.
    const std::vector<Case> cases{
        {"near-black capsule", {PillColor::mint, 0, 0, {}, capsule}, nearBlack, 0.01},
        {"flat body",
         {PillColor::mint, 0, 0, {}, body, 0.18, MarshmallowFlavor::mint, false, true},
         mint,
         0.01},
        {"surface image",
         {PillColor::glass, 0, 0, {}, body, 0.18, MarshmallowFlavor::white},
         MarshmallowFlavors::sides(MarshmallowFlavor::white)[1].color,
         0.08},
    };
    for (const auto& c : cases) {
        PillCanvas canvas(size);
        canvas.draw([&](QPainter& p) { c.material.draw(p, size); });
        // Six points above the true middle of the 40 x 42 view, which is (20, 21).
        const QColor seen = canvas.at({20, 15});
        EXPECT_NEAR(seen.redF(), c.centre.r, c.tolerance) << c.name;
        EXPECT_NEAR(seen.greenF(), c.centre.g, c.tolerance) << c.name;
        EXPECT_NEAR(seen.blueF(), c.centre.b, c.tolerance) << c.name;
        EXPECT_EQ(seen.alpha(), 255) << c.name;
    }
    // The galaxy wins on every outline.
    PillCanvas galaxy(size);
    // A capsule with another skin is near black, as in the first case above, where blue stays
    // under about 0.022. More than 0.1 here means the galaxy replaced that body.
    galaxy.draw([&](QPainter& p) {
        PillMaterial{PillColor::galaxy, 0, 0, {}, capsule}.draw(p, size);
    });
    EXPECT_GT(galaxy.at({20, 21}).blueF(), 0.1);
}

TEST(PillMaterialTest, ASharpEdgeGetsAHairlineBorderAndASoftOneFades) {
    const QSizeF size(60, 26);
    auto edge = [&](PillColor skin, PillOutline outline, double soften) {
        PillCanvas canvas(size, 2);
        canvas.draw([&](QPainter& p) {
            PillMaterial{skin, 0, 0, {}, outline, soften, MarshmallowFlavor::classic}.draw(p, size);
        });
        return canvas;
    };
    // Sampled 0.1 points below the top edge to land on the hairline, while `inside` reads 5 points
    // down, clear of it. The off skin gives the reference that the gold border must outshine.
    const double plain = brightness(edge(PillColor::off, capsule, 0).at({30, 0.1}));
    const double gold = brightness(edge(PillColor::gold, capsule, 0).at({30, 0.1}));
    const double inside = brightness(edge(PillColor::off, capsule, 0).at({30, 5}));
    EXPECT_GT(plain, inside + 0.03);
    EXPECT_GT(gold, plain + 0.05);

    const PillCanvas soft = edge(PillColor::off, body, 0.18);
    const PillCanvas sharp = edge(PillColor::off, body, 0);
    EXPECT_LT(brightness(soft.at({30, 0.1})), brightness(sharp.at({30, 0.1})));
    EXPECT_EQ(soft.alphaAt({30, 13}), 1);
    // A softened edge may spill up to 1 point past the outline. The sharp one gets only the
    // default slack of inkOutside.
    EXPECT_EQ(soft.inkOutside(body.path({0, 0, 60, 26}), 1.0), 0);
    EXPECT_EQ(sharp.inkOutside(body.path({0, 0, 60, 26})), 0);
}

TEST(SparkleBurstTest, ParticlesStartInTurnAndAreGoneAfterTheirTime) {
    const SparkleBurst early{{60, 26}, PillPalette::rainbow, 0};
    const QSizeF canvas(120, 80);
    PillCanvas nothing(canvas);
    nothing.draw([&](QPainter& p) { early.draw(p, canvas); });
    EXPECT_TRUE(nothing.isBlank());

    // The last sparks start at 0.18 s and live 1.4 s, so by 1.58 s the burst is over and 1.8 s
    // must be blank.
    PillCanvas late(canvas);
    late.draw([&](QPainter& p) {
        SparkleBurst{{60, 26}, PillPalette::rainbow, 1.8}.draw(p, canvas);
    });
    EXPECT_TRUE(late.isBlank());

    // Starts are staggered by 0.06 s times the index modulo 4, so particle 3 waits 0.18 s. At
    // exactly that moment it doesn't exist yet; just after it does. The extra parentheses keep the
    // preprocessor from splitting the braces at their commas.
    EXPECT_FALSE((SparkleBurst{{60, 26}, PillPalette::rainbow, 0.18}.particle(3, canvas)));
    EXPECT_TRUE((SparkleBurst{{60, 26}, PillPalette::rainbow, 0.19}.particle(3, canvas)));

    PillCanvas playing(canvas);
    playing.draw([&](QPainter& p) {
        SparkleBurst{{60, 26}, PillPalette::rainbow, 0.5}.draw(p, canvas);
    });
    EXPECT_FALSE(playing.isBlank());
}

TEST(SparkleBurstTest, ARoundBodySpreadsThemEvenlyAroundACircle) {
    const QSizeF canvas(100, 100);
    // Particles 0, 3, 6 ... start at whole 28ths of the circle, walked clockwise from the top.
    for (int i = 0; i < SparkleBurst::particles; i += 3) {
        // The time is this particle's own start delay plus a hair, so each spark is caught before
        // it has travelled. The 30-point round body then puts it 15 points from the canvas centre.
        const SparkleBurst burst{{30, 30}, {{1, 0, 0}}, 0.06 * (i % 4) + 1e-7};
        const auto spark = burst.particle(i, canvas);
        ASSERT_TRUE(spark) << i;
        const QPointF d = spark->centre - QPointF(50, 50);
        EXPECT_NEAR(std::hypot(d.x(), d.y()), 15, 1e-3) << i;
        // Minus a quarter turn is the top, and because y grows downward a larger angle runs
        // clockwise. For i = 3 that is -90 + 38.6 = -51.4 degrees.
        const double expected = -std::numbers::pi / 2 + 2 * std::numbers::pi * i / 28;
        // atan2 answers between -pi and pi, while `expected` runs on past pi. Folding the
        // difference into one turn makes equal directions compare as equal.
        EXPECT_NEAR(std::remainder(std::atan2(d.y(), d.x()) - expected, 2 * std::numbers::pi), 0,
                    1e-4)
            << i;
    }
}

TEST(SparkleBurstTest, EachSparkTakesItsColourFromItsSideOfTheBodyAndFades) {
    const QSizeF canvas(120, 80);
    const std::vector<RGB> stops{{1, 0, 0}, {0, 0, 1}};
    // Just started, a spark still sits on the body's edge, where its colour is sampled.
    for (int i = 0; i < SparkleBurst::particles; i += 4) {
        const auto spark = SparkleBurst{{60, 26}, stops, 1e-9}.particle(i, canvas);
        ASSERT_TRUE(spark) << i;
        const QPointF d = spark->centre - QPointF(60, 40);
        const RGB base = PillPalette::sample(stops, std::atan2(d.y(), d.x()), 0);
        // Each channel moves 35% of the way to white: a base of 1 stays 1 and a base of 0 becomes
        // 0.35. Both stops have no green, so green is 0.35 all the way round.
        EXPECT_NEAR(spark->color.r, base.r + (1 - base.r) * 0.35, 1e-6) << i;
        EXPECT_NEAR(spark->color.g, 0.35, 1e-6) << i;
        EXPECT_NEAR(spark->color.b, base.b + (1 - base.b) * 0.35, 1e-6) << i;
    }
    // Particle 5 starts at 0.06 s, so at 0.76 s it is 0.7 s old, half of its 1.4 s life. Opacity
    // is then 0.5 and the arm 0.5 * 4.2 = 2.1.
    const auto fading = SparkleBurst{{60, 26}, stops, 0.76}.particle(5, canvas);
    ASSERT_TRUE(fading);
    EXPECT_NEAR(fading->opacity, 1 - 0.7 / 1.4, 1e-9);
    EXPECT_NEAR(fading->arm, 0.5 * (2.2 + 2), 1e-9);
}

TEST(GlassVoiceLightTest, TheLevelIsClampedAndTheLightStaysInside) {
    const QSizeF size(80, 30);
    auto draw = [&](double level, QSizeF s) {
        PillCanvas canvas(s, 3);
        canvas.draw([&](QPainter& p) { GlassVoiceLight{level, capsule}.draw(p, s); });
        return canvas;
    };
    EXPECT_EQ(draw(1.5, size).image, draw(1, size).image);
    EXPECT_EQ(draw(-0.5, size).image, draw(0, size).image);
    // Without this, a light that ignored its level would pass both clamping comparisons above.
    EXPECT_NE(draw(0.5, size).image, draw(0, size).image);
    const PillCanvas loud = draw(1, size);
    EXPECT_EQ(loud.inkOutside(capsule.path(QRectF(QPointF(0, 0), size)), 0.5), 0);
    EXPECT_GT(loud.alphaAt({40, 1}), loud.alphaAt({40, 15}));

    // Taller than 34 points the line and blur stop growing: the light near the top edge of a
    // 60-point view is the same as that of a 34-point view... measured by its depth inward.
    auto depth = [&](double height) {
        const PillCanvas canvas = draw(1, {200, height});
        int reach = 0;
        while (reach < 40 && canvas.alphaAt({100, 0.25 + reach * 0.5}) > 0.05)
            ++reach;
        return reach;
    };
    EXPECT_EQ(depth(60), depth(34));
    EXPECT_GT(depth(34), depth(20));
}

TEST(PillMaterialTest, ASoftBodyAtRestDrawsTheSameFromFrameToFrame) {
    // The canvas stays 60 x 60 whatever the body's size, so images of different bodies differ by
    // their pixels and not by their dimensions.
    auto draw = [](QSizeF size, double soften) {
        PillCanvas canvas({60, 60});
        canvas.draw([&](QPainter& p) {
            PillMaterial{PillColor::mint,         0,     0,   {}, body, soften,
                         MarshmallowFlavor::mint, false, true}
                .draw(p, size);
        });
        return canvas.image;
    };
    // The order matters: the same body is drawn again only after a different size and a different
    // softness. Anything those draws leave behind must not leak into the last picture.
    const QImage first = draw({40, 42}, 0.18);
    EXPECT_NE(draw({46.8, 36.96}, 0.18), first);
    EXPECT_NE(draw({40, 42}, 0.6), first);
    EXPECT_EQ(draw({40, 42}, 0.18), first);
}

TEST(GalaxySurfaceTest, BackgroundAndDriftingNebulaeMixAtKnownPoints) {
    // The design fills a 280 x 64 canvas exactly; points away from every star show the
    // background gradient under the three nebulae.
    const QSizeF size(280, 64);
    // The centre is given as fractions of the canvas, and the phase keeps the three drifts out of
    // step.
    struct Nebula {
        RGB color;
        double cx, cy, phase;
    };
    const Nebula nebulae[] = {{{0.55, 0.2, 0.95}, 0.36, 0.55, 0},
                              {{0.95, 0.3, 0.7}, 0.62, 0.35, 2.1},
                              {{0.2, 0.4, 1.0}, 0.5, 0.75, 4.2}};
    const RGB stops[] = {{0.05, 0.02, 0.13}, {0.03, 0.03, 0.1}, {0.09, 0.03, 0.17}};
    const auto expected = [&](QPointF p, double t, bool dense) {
        // Projects the point onto the diagonal from corner to corner: (0, 0) gives 0, the middle
        // (140, 32) gives 0.5 and (280, 64) gives 1. Each half then runs between its own pair of
        // stops.
        double along = (p.x() * 280 + p.y() * 64) / (280.0 * 280 + 64 * 64);
        along = std::clamp(along, 0.0, 1.0);
        const RGB& a = stops[along < 0.5 ? 0 : 1];
        const RGB& b = stops[along < 0.5 ? 1 : 2];
        const double f = along < 0.5 ? along * 2 : along * 2 - 1;
        RGB c{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
        for (const Nebula& n : nebulae) {
            // At t = 0 the first nebula sits at x = 0.36 * 280 = 100.8 and y = (0.55 + 0.2) * 64 =
            // 48.
            const double x = (n.cx + 0.06 * std::sin(0.21 * t + n.phase)) * 280;
            const double y = (n.cy + 0.2 * std::cos(0.17 * t + n.phase)) * 64;
            const double dx = p.x() - x, dy = p.y() - y;
            // The ellipse is 84 points wide and 50.4 high from its centre, but the fade below uses
            // plain distance over 84. At the top of the ellipse 1 - 50.4 / 84 = 0.4 of the
            // strength is left, so the nebula ends there in a visible step.
            if ((dx / 84) * (dx / 84) + (dy / 50.4) * (dy / 50.4) > 1)
                continue;
            const double alpha = (dense ? 0.7 : 0.42) * std::max(0.0, 1 - std::hypot(dx, dy) / 84);
            // Ordinary source-over mixing. Each nebula covers the result of those before it, so
            // the order of the table is part of the expected colour.
            c = {n.color.r * alpha + c.r * (1 - alpha), n.color.g * alpha + c.g * (1 - alpha),
                 n.color.b * alpha + c.b * (1 - alpha)};
        }
        return c;
    };
    // Repeats the star layout to skip points a star could touch. Stars drift right in proportion
    // to r and wrap at 280: with r = 0.82, 7.5 s moves one about 9.2 points. A dense sky lays the
    // same stars down three times at different offsets.
    const auto nearAStar = [](QPointF p, double t, bool dense) {
        const QPointF offsets[] = {{0, 0}, {0.37, 0.41}, {0.71, 0.13}};
        for (int layer = 0; layer < (dense ? 3 : 1); ++layer)
            for (const auto& star : GalaxySurface::stars()) {
                const double x =
                    std::fmod((offsets[layer].x() + star.x) * 280 + 1.5 * t * star.r, 280.0);
                const double y = std::fmod(offsets[layer].y() + star.y, 1.0) * 64;
                if (std::hypot(p.x() - x, p.y() - y) < 2.5)
                    return true;
            }
        return false;
    };
    int checked = 0;
    for (const bool dense : {false, true})
        for (const double t : {0.0, 7.5}) {
            PillCanvas canvas(size);
            canvas.draw([&](QPainter& p) { GalaxySurface{t, 0, {}, dense}.draw(p, size); });
            for (double x = 10.25; x < 280; x += 23)
                for (double y = 6.25; y < 64; y += 11) {
                    if (nearAStar({x, y}, t, dense))
                        continue;
                    const RGB want = expected({x, y}, t, dense);
                    const QColor seen = canvas.at({x, y});
                    const std::string name = (dense ? "dense t=" : "t=") + std::to_string(t) +
                                             " at " + std::to_string(x) + "," + std::to_string(y);
                    EXPECT_NEAR(seen.redF(), want.r, 0.015) << name;
                    EXPECT_NEAR(seen.greenF(), want.g, 0.015) << name;
                    EXPECT_NEAR(seen.blueF(), want.b, 0.015) << name;
                    ++checked;
                }
        }
    // The grid offers 12 x 6 points in each of four drawings, 288 in all. This floor stops the
    // star filter from quietly skipping nearly everything.
    EXPECT_GT(checked, 80);
}

TEST(GalaxySurfaceTest, ANebulaCutOffInATallCanvasHasASmoothEdge) {
    // In a canvas taller than the design, the tops of two nebulae's flattened ellipses cross the
    // band above the stars. Drawn at 2x, that band must match an 8x drawing averaged down to 2x,
    // as an antialiased edge does; a stepped edge misses it by half the jump.
    const QSizeF size(280, 120);
    // The device pixel ratio keeps drawing coordinates in points, so both images show the same
    // scene at 2 or 8 pixels per point. The fill comes first because a new QImage holds undefined
    // pixels.
    const auto drawn = [&](int ratio) {
        QImage image(int(size.width()) * ratio, int(size.height()) * ratio,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        GalaxySurface{0, 0, {}, false}.draw(painter, size);
        return image;
    };
    const QImage fine = drawn(8);
    const QImage coarse = drawn(2);
    double worst = 0;
    // Rows for points 8 to 27. The centred 64-point design starts at y = 28, and at t = 0 the
    // first nebula's ellipse tops out at 28 + 48 - 50.4 = 25.6 and the third's near 19.3, both
    // inside this band.
    for (int y = 2 * 8; y < 2 * 27; ++y)
        for (int x = 0; x < coarse.width(); ++x) {
            double sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx) {
                    // Eight pixels per point against two makes a 4 x 4 block of fine pixels for
                    // each coarse one, hence the division by 16.
                    const QColor c = fine.pixelColor(4 * x + dx, 4 * y + dy);
                    sum[0] += c.redF() / 16;
                    sum[1] += c.greenF() / 16;
                    sum[2] += c.blueF() / 16;
                }
            const QColor c = coarse.pixelColor(x, y);
            worst = std::max({worst, std::abs(c.redF() - sum[0]), std::abs(c.greenF() - sum[1]),
                              std::abs(c.blueF() - sum[2])});
        }
    EXPECT_LT(worst, 0.03);
}

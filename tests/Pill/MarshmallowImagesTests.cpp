/*
 * Checks the generated images that give the marshmallow its surface, from the random numbers and
 * noise up to the finished picture. Fixed seeds make the textures repeatable, so tests can compare
 * whole images for equality. A surface combines side colours, textures, an underside shade and
 * optional toasting, and is cached under flavour and toasting; the cache tests tell a shared image
 * from an equal copy by its cacheKey. The toast map is also recomputed by formula at chosen pixels
 * and must match to the last bit.
 */
#include "Pill/MarshmallowImages.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <thread>

using namespace MarshmallowImages;

namespace {

// The mean colour of a square of pixels, unpremultiplied.
RGB meanAround(const QImage& image, int cx, int cy, int half = 4) {
    // Averages (2 * half + 1) squared pixels, 81 by default, which evens out grain. The square
    // isn't clipped to the image, so the centre must lie at least half pixels from each edge.
    RGB sum;
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            const QColor c = image.pixelColor(x, y);
            sum = {sum.r + c.redF(), sum.g + c.greenF(), sum.b + c.blueF()};
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

// The plain mean of the three channels, enough to compare darker with lighter.
double lightness(const RGB& c) {
    return (c.r + c.g + c.b) / 3;
}

} // namespace

TEST(MarshmallowImagesTest, TheGeneratorAdvancesBeforeItsFirstDraw) {
    // The same seed as the shared grain texture below. Any change to the step, or one draw more or
    // fewer, shifts the whole sequence and with it the values expected here.
    Random r(0x5EED1234);
    EXPECT_DOUBLE_EQ(r.next(), 0.46833891747519374);
    EXPECT_DOUBLE_EQ(r.next(), 0.8153919549658895);
}

TEST(MarshmallowImagesTest, ValueNoiseFromTheLattice) {
    struct Case {
        double x, y;
        int seed;
        double value;
    };
    // The first two cases sit on whole lattice coordinates, the others between them; negative
    // coordinates are included because truncating towards zero instead of rounding down would pick
    // the wrong cell there.
    for (const Case& c : std::vector<Case>{{0, 0, 1, 0.009704737926298924},
                                           {3, -2, 4, 0.4154421301594568},
                                           {2.5, 1.25, 3, 0.414145828564889},
                                           {-7.3, 4.6, 2, 0.3712508269474327}})
        EXPECT_NEAR(noise(c.x, c.y, c.seed), c.value, 1e-12) << c.x << "," << c.y;
    // Continuous across a lattice line.
    EXPECT_NEAR(noise(2.999999, 1.5, 1), noise(3, 1.5, 1), 1e-5);
}

TEST(MarshmallowImagesTest, SeededTexturesAreTheSameEveryRunAndDifferAcrossSeeds) {
    // The shared textures must equal a fresh build from these seeds, pixel for pixel. The seed 7
    // builds below show that the seed really is used.
    EXPECT_EQ(makeGrain(0x5EED1234), grain());
    EXPECT_EQ(makeMottle(0xA11CE), mottle());
    EXPECT_EQ(makeToast(0x70A57), toast());
    EXPECT_NE(makeGrain(7), grain());
    EXPECT_NE(makeMottle(7), mottle());
    EXPECT_NE(makeToast(7), toast());
    EXPECT_EQ(grain().size(), QSize(256, 256));
    EXPECT_EQ(mottle().size(), QSize(128, 128));
    EXPECT_EQ(toastMap().size(), QSize(400, 400));
    EXPECT_EQ(toast().size(), QSize(400, 400));
}

TEST(MarshmallowImagesTest, GrainTilesAcrossItsEdges) {
    // Specks near an edge are drawn again across it, so the last and the first column share
    // their specks as neighbouring columns do, and unlike columns far apart.
    const QImage& g = grain();
    // Adds up, row by row, the weaker of two columns' alpha. The sum is large only where both
    // columns carry ink in the same rows, as when one speck covers both.
    auto shared = [&](int a, int b) {
        double sum = 0;
        for (int y = 0; y < 256; ++y)
            sum += std::min(qAlpha(g.pixel(a, y)), qAlpha(g.pixel(b, y)));
        return sum;
    };
    // The mean over five column pairs half the tile apart, 20 with 148 up to 100 with 228. It
    // measures the overlap that arises by chance.
    double apart = 0;
    for (int x = 20; x < 120; x += 20)
        apart += shared(x, x + 128) / 5;
    EXPECT_GT(shared(255, 0), 4 * apart);
}

TEST(MarshmallowImagesTest, ToastBrownsTheTopAndSidesAndFadesDownward) {
    const QImage& map = toastMap();
    const QColor top = map.pixelColor(200, 2);
    const QColor middle = map.pixelColor(200, 250);
    // side and inner are on the same row, so only the distance to the edge separates them.
    const QColor side = map.pixelColor(2, 120);
    const QColor inner = map.pixelColor(200, 120);
    EXPECT_GT(top.alphaF(), 0.9);
    EXPECT_EQ(middle.alpha(), 0);
    EXPECT_GT(side.alphaF(), inner.alphaF());
    EXPECT_LT(top.blueF(), top.redF()); // brown, not grey
    // Scorch spots lie in the top 46 % only.
    const QImage& spots = toast();
    // 46 % of 400 is row 184, so from 190 down the toast must equal the bare map. Every third
    // pixel is sampled in both directions.
    for (int y = 190; y < 400; y += 3)
        for (int x = 0; x < 400; x += 3)
            ASSERT_EQ(spots.pixel(x, y), map.pixel(x, y)) << x << "," << y;
}

TEST(MarshmallowImagesTest, TheSurfaceRunsThroughTheSideStops) {
    const auto white = surface(MarshmallowFlavor::white, false);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->size(), QSize(400, 400));
    // Above the underside shade, the colour at a stop is near that stop.
    const auto sides = MarshmallowFlavors::sides(MarshmallowFlavor::white);
    for (int i = 0; i < 4; ++i) {
        // White's stops at 0, 0.34, 0.68 and 1 fall on x = 0, 136, 272 and 400. The clamp to 5 and
        // 394 keeps the 9 pixel square inside the image.
        const int x = std::clamp(int(sides[i].at * 400), 5, 394);
        const RGB seen = meanAround(*white, x, 120);
        EXPECT_NEAR(seen.r, sides[i].color.r, 0.06) << i;
        EXPECT_NEAR(seen.g, sides[i].color.g, 0.06) << i;
        EXPECT_NEAR(seen.b, sides[i].color.b, 0.06) << i;
    }
    // The underside shade darkens the bottom.
    EXPECT_LT(lightness(meanAround(*white, 136, 394)), lightness(meanAround(*white, 136, 200)));
}

TEST(MarshmallowImagesTest, ToastingBrownsTheTopOfAnyFlavour) {
    const auto plain = surface(MarshmallowFlavor::mint, false);
    const auto cooked = surface(MarshmallowFlavor::mint, true);
    ASSERT_TRUE(plain && cooked);
    // Near the top, cooking must darken by more than 0.2; at row 300 the map has faded out and the
    // two must agree within 0.02.
    EXPECT_LT(lightness(meanAround(*cooked, 200, 10)),
              lightness(meanAround(*plain, 200, 10)) - 0.2);
    EXPECT_NEAR(lightness(meanAround(*cooked, 200, 300)), lightness(meanAround(*plain, 200, 300)),
                0.02);
}

TEST(MarshmallowImagesTest, SurfacesAreCachedPerFlavourAndToasting) {
    // Classic has no surface image, cooked or not, so callers must handle an empty result.
    EXPECT_FALSE(surface(MarshmallowFlavor::classic, true));
    EXPECT_FALSE(surface(MarshmallowFlavor::classic, false));
    EXPECT_EQ(surfaceKey(MarshmallowFlavor::white, false), "white|false");
    // The toasted flavour counts as cooked even when false is passed, so both requests lead to one
    // key and one image.
    EXPECT_EQ(surfaceKey(MarshmallowFlavor::toasted, false), "toasted|true");
    EXPECT_EQ(surfaceKey(MarshmallowFlavor::mint, true), "mint|true");

    const auto toasted = surface(MarshmallowFlavor::toasted, false);
    ASSERT_TRUE(toasted);
    // Equal cache keys mean the two QImage objects share the same data, which a pixel comparison
    // couldn't show.
    EXPECT_EQ(surface(MarshmallowFlavor::toasted, true)->cacheKey(), toasted->cacheKey());
    const auto cooked = surface(MarshmallowFlavor::sky, true);
    const auto plain = surface(MarshmallowFlavor::sky, false);
    ASSERT_TRUE(cooked && plain);
    EXPECT_NE(cooked->cacheKey(), plain->cacheKey());
    EXPECT_NE(*cooked, *plain);
    EXPECT_EQ(surface(MarshmallowFlavor::sky, false)->cacheKey(), plain->cacheKey());
}

TEST(MarshmallowImagesTest, ThreadsAskingAtOnceShareOneRendering) {
    // Whichever thread renders, the others wait on the lock and get the cached image.
    std::vector<qint64> keys(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < keys.size(); ++i)
        threads.emplace_back(
            [&keys, i] { keys[i] = surface(MarshmallowFlavor::blush, true)->cacheKey(); });
    // Joining first makes the threads' writes to keys visible and complete before they are read.
    for (auto& thread : threads)
        thread.join();
    for (qint64 key : keys)
        EXPECT_EQ(key, keys.front());
}

TEST(MarshmallowImagesTest, TextureLayersPerFlavour) {
    EXPECT_TRUE(textureLayers(MarshmallowFlavor::classic).empty());
    const auto toastedLayers = textureLayers(MarshmallowFlavor::toasted);
    // The order is part of the contract: mottle, then toast, then grain. Flavours that aren't
    // toasted go without the toast layer and have two.
    ASSERT_EQ(toastedLayers.size(), 3u);
    EXPECT_EQ(toastedLayers[0], mottle());
    EXPECT_EQ(toastedLayers[1], toast());
    EXPECT_EQ(toastedLayers[2], grain());
    for (MarshmallowFlavor flavor :
         {MarshmallowFlavor::white, MarshmallowFlavor::mint, MarshmallowFlavor::peach})
        EXPECT_EQ(textureLayers(flavor).size(), 2u);
}

TEST(MarshmallowImagesTest, EachFlavourIsShadedBelowByItsOwnAmount) {
    struct Case {
        MarshmallowFlavor flavor;
        bool cooked;
        double underside;
        bool toasted;
    };
    // cooked is what the caller asks for, toasted what the image must show; they differ for the
    // toasted flavour. The underside shade is 0.22 for white, 0.18 for toasted and 0.2 for the
    // pastels tested.
    for (const Case& c : std::vector<Case>{{MarshmallowFlavor::white, false, 0.22, false},
                                           {MarshmallowFlavor::toasted, false, 0.18, true},
                                           {MarshmallowFlavor::mint, false, 0.2, false},
                                           {MarshmallowFlavor::peach, true, 0.2, true}}) {
        const auto sides = MarshmallowFlavors::sides(c.flavor);
        const auto cached = surface(c.flavor, c.cooked);
        ASSERT_TRUE(cached) << rawValue(c.flavor);
        // composite is called directly with the expected amounts, and the result must equal the
        // cached surface exactly, so it has to be repeatable.
        EXPECT_EQ(*cached, composite({sides.begin(), sides.end()}, c.underside, c.toasted))
            << rawValue(c.flavor);
    }
}

TEST(MarshmallowImagesTest, EachToastMapPixelFollowsTheToastLevelAndItsColourBands) {
    // Smoothstep: 0 up to a, 1 from b on, and level at both ends.
    const auto ss = [](double a, double b, double x) {
        const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    // One row each for red, green and blue; the columns run from the palest brown to the darkest.
    const double table[3][5] = {{0.92, 0.88, 0.62, 0.40, 0.15},
                                {0.77, 0.62, 0.35, 0.20, 0.07},
                                {0.50, 0.30, 0.13, 0.07, 0.03}};
    const QImage& map = toastMap();
    // Points near the top and both sides, some in between, and one at row 300, where the map is
    // clear.
    for (const QPoint at : {QPoint(200, 2), QPoint(3, 150), QPoint(150, 60), QPoint(200, 120),
                            QPoint(396, 90), QPoint(60, 140), QPoint(200, 300)}) {
        // Sampled at pixel centres. The side term is strongest at the left and right edges and
        // gone 15 % of the width in: x = 3 gives u = 0.00875 and a side of about 0.99, x = 200
        // gives 0.
        const double u = (at.x() + 0.5) / 400, v = (at.y() + 0.5) / 400;
        const double f = std::clamp(1 - std::min(u, 1 - u) / 0.15, 0.0, 1.0);
        const double side = f * f * (3 - 2 * f);
        const double n = 0.5 * noise(3.2 * u, 2.4 * v, 1) + 0.3 * noise(7 * u, 5 * v, 2) +
                         0.2 * noise(15 * u, 11 * v, 3);
        // The height term falls from 1 at the top to 0 at 36 % and goes on below zero. At (200,
        // 300) it is about -1.09, so the noise would have to add 0.79 to reach -0.3, where alpha
        // begins.
        const double level = (1 - v / 0.36) + 0.45 * side + 0.7 * (n - 0.5) +
                             0.07 * (noise(60 * u, 60 * v, 4) - 0.5);
        const double bands[4] = {ss(0.1, 0.15, level), ss(0.25, 0.7, level), ss(0.4, 0.8, level),
                                 ss(0.74, 1.05, level)};
        // A faint tint sets in first, up to 0.38 at level 0.1; the first band then takes over and
        // reaches 0.97 at 0.15.
        const double alpha = std::max(0.38 * ss(-0.3, 0.1, level), 0.97 * bands[0]);
        int expected[3];
        for (int c = 0; c < 3; ++c) {
            double value = table[c][0];
            // Each band pulls the colour so far towards the next column. With bands 1, 0.5, 0, 0
            // red goes from 0.92 to 0.88 and then to 0.75.
            for (int k = 0; k < 4; ++k)
                value += (table[c][k + 1] - value) * bands[k];
            // Colour is premultiplied by alpha and truncated, not rounded.
            expected[c] = int(std::min(value * alpha * 255, 255.0));
        }
        // Reads the stored bytes, since QImage::pixel would undo the premultiplication and lose
        // the exact values compared here.
        const QRgb seen = reinterpret_cast<const QRgb*>(map.constScanLine(at.y()))[at.x()];
        const std::string name = std::to_string(at.x()) + "," + std::to_string(at.y());
        EXPECT_EQ(qRed(seen), expected[0]) << name;
        EXPECT_EQ(qGreen(seen), expected[1]) << name;
        EXPECT_EQ(qBlue(seen), expected[2]) << name;
        EXPECT_EQ(qAlpha(seen), int(std::min(alpha * 255, 255.0))) << name;
    }
}

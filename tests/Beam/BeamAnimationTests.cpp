#include "Beam/BeamAnimation.h"
#include "Beam/BeamColorMatrix.h"
#include "Beam/BeamTuning.h"
#include "Beam/BeamTypes.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(BeamAnimationTest, EasesBisectTwelveTimes) {
    struct Case {
        double (*ease)(double);
        double x, y, tolerance;
    };
    const auto ease = BeamAnimation::cssEase;
    const auto inOut = BeamAnimation::cssEaseInOut;
    for (const Case& c : std::vector<Case>{{ease, 0, 0, 0},
                                           {ease, -0.5, 0, 0},
                                           {ease, 1, 1, 0},
                                           {ease, 2, 1, 0},
                                           {ease, 0.5, 0.802418, 1e-6},
                                           {ease, 0.25, 0.408548, 1e-6},
                                           {inOut, 0.25, 0.129132, 1e-6},
                                           // The bracket closes in from below: not 0.5.
                                           {inOut, 0.5, 0.499817, 1e-6}})
        EXPECT_NEAR(c.ease(c.x), c.y, c.tolerance) << c.x;
    EXPECT_LT(inOut(0.5), 0.4999);
}

TEST(BeamAnimationTest, KeyframesHoldTheirEndsAndEaseOnlyWhenAsked) {
    const BeamSpec::Rows wave{{0, 0}, {50, 1}, {100, 0}};
    const BeamSpec::Rows late{{20, 3}, {60, 7}};
    struct Case {
        const BeamSpec::Rows* table;
        double phase;
        bool eased;
        double value;
    };
    const BeamSpec::Rows one{{40, 9}};
    const BeamSpec::Rows empty;
    const BeamSpec::Rows shortRow{{0, 1}, {50}, {100, 3}};
    for (const Case& c : std::vector<Case>{{&wave, 0.25, false, 0.5},
                                           {&wave, 0.25, true, 0.499817},
                                           {&wave, 0.75, false, 0.5},
                                           {&wave, 0, false, 0},
                                           {&wave, 1.2, false, 0},
                                           {&wave, std::nan(""), false, 0},
                                           {&late, 0.1, false, 3},
                                           {&late, 0.8, false, 7},
                                           {&one, 0.9, true, 9},
                                           {&empty, 0.5, false, 0},
                                           // A row too short to read is passed over.
                                           {&shortRow, 0.5, false, 2}})
        EXPECT_NEAR(BeamAnimation::sampleKeyframes(*c.table, c.phase, c.eased), c.value, 1e-6)
            << c.phase;
}

TEST(BeamAnimationTest, LineTablesRunOnTheirOwnCycles) {
    BeamSpec::KeyframeTables tables;
    tables.travel.x = {{0, 0}, {100, 1}};
    tables.travel.w = {{0, 2}, {100, 4}};
    tables.edgeFade = {{0, 0}, {100, 1}};
    tables.breathe = {{0, 0}, {100, 1}};
    tables.spike = {{0, 0}, {100, 1}};
    tables.spike2 = {{0, 5}};
    tables.durationScale = {1, 2, 1, 1, 1};
    const auto at5 = BeamAnimation::lineFrameValues(tables, 5, 4);
    EXPECT_DOUBLE_EQ(at5.travelX, 0.25);
    EXPECT_DOUBLE_EQ(at5.travelW, 2.5);
    EXPECT_DOUBLE_EQ(at5.edgeFade, 0.625); // its cycle lasts 8 s
    EXPECT_NEAR(at5.breathe, BeamAnimation::cssEaseInOut(0.25), 1e-12);
    EXPECT_DOUBLE_EQ(at5.spike2, 5);
    EXPECT_DOUBLE_EQ(BeamAnimation::lineFrameValues(tables, 4, 4).travelX, 0);
}

TEST(BeamColorMatrixTest, ComposedTurnsScalesAndSaturates) {
    using BeamColorMatrix::composed;
    EXPECT_EQ(composed(0, 1, 1), BeamColorMatrix::identity);
    const auto grey = composed(0, 1, 0);
    for (int row = 0; row < 3; ++row) {
        EXPECT_FLOAT_EQ(grey[3 * row], 0.213f);
        EXPECT_FLOAT_EQ(grey[3 * row + 1], 0.715f);
        EXPECT_FLOAT_EQ(grey[3 * row + 2], 0.072f);
    }
    const auto turned = composed(180, 1, 1);
    EXPECT_NEAR(turned[0], -0.574, 1e-3);
    EXPECT_NEAR(turned[1], 1.430, 1e-3);
    EXPECT_NEAR(turned[2], 0.144, 1e-3);
    const auto vivid = composed(0, 1.4, 1.4);
    EXPECT_NEAR(vivid[0], 1.84072, 1e-5);
    EXPECT_NEAR(vivid[1], -0.4004, 1e-5);
    EXPECT_NEAR(vivid[2], -0.04032, 1e-5);
    for (const float element : composed(77, 0, 1.8))
        EXPECT_EQ(element, 0);
    // The saturate matrix is on the left.
    const auto product =
        BeamColorMatrix::multiply(BeamColorMatrix::saturate(0), BeamColorMatrix::hueRotate(90));
    EXPECT_NEAR(product[0],
                0.213 * BeamColorMatrix::hueRotate(90)[0] +
                    0.715 * BeamColorMatrix::hueRotate(90)[3] +
                    0.072 * BeamColorMatrix::hueRotate(90)[6],
                1e-12);
}

TEST(BeamFadeTest, LevelsEaseFromWhereTheyStood) {
    EXPECT_EQ(BeamFade::hidden.opacity(0), 0);
    EXPECT_EQ(BeamFade::hidden.opacity(-1e12), 0);
    EXPECT_EQ(BeamFade::hidden.opacity(1e12), 0);
    const BeamFade jump{0.3, 1, 100, 0};
    EXPECT_EQ(jump.opacity(50), 1);
    const BeamFade in{0.4, 1, 100, 0.5};
    struct Case {
        double now, level;
    };
    for (const Case& c : std::vector<Case>{{100, 0.4},
                                           {99, 0.4},
                                           {100.5, 1},
                                           {130, 1},
                                           {100.25, 0.4 + 0.6 * BeamAnimation::cssEase(0.5)},
                                           {std::nan(""), 0.4}})
        EXPECT_DOUBLE_EQ(in.opacity(c.now), c.level) << c.now;
}

TEST(BeamTypesTest, RawValuesAreTheDocumentKeys) {
    EXPECT_EQ(beamSize(u"pulse-inner"), BeamSize::pulseInner);
    EXPECT_EQ(beamSize(u"pulse_inner"), std::nullopt);
    EXPECT_EQ(beamSize(u"PULSE-INNER"), std::nullopt);
    for (const BeamSize size : allBeamSizes)
        EXPECT_EQ(beamSize(rawValue(size)), size);
    for (const BeamTheme theme : allBeamThemes)
        EXPECT_EQ(beamTheme(rawValue(theme)), theme);
    for (const BeamColorVariant variant : allBeamColorVariants)
        EXPECT_EQ(beamColorVariant(rawValue(variant)), variant);
    EXPECT_EQ(rawValue(BeamTheme::automatic), "auto");
    EXPECT_TRUE(isPulse(BeamSize::pulseOutside));
    EXPECT_FALSE(isPulse(BeamSize::line));
}

TEST(BeamTuningTest, NoneIsTheNeutralTuning) {
    EXPECT_EQ(BeamTuning::none,
              (BeamTuning{1, 1, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1}));
    BeamTuning changed = BeamTuning::none;
    changed.coreBlur = 0;
    EXPECT_NE(changed, BeamTuning::none);
}

/*
 * Checks the level of a fade at a given time and the texts that stand for the beam's sizes, themes
 * and colour variants.
 */
#include "Beam/BeamAnimation.h"
#include "Beam/BeamTypes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(BeamFadeTest, LevelsEaseFromWhereTheyStood) {
    EXPECT_EQ(BeamFade::hidden.opacity(0), 0);
    EXPECT_EQ(BeamFade::hidden.opacity(-1e12), 0);
    EXPECT_EQ(BeamFade::hidden.opacity(1e12), 0);
    // A fade is given as start level, end level, start time and duration. With no duration it
    // stands at its end level once begun.
    const BeamFade jump{0.3, 1, 100, 0};
    EXPECT_EQ(jump.opacity(50), 1);
    // At 100.25 half of the 0.5 has passed, so the level is 0.4 plus 0.6 times the eased half.
    // Earlier times and NaN give the start level.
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
    // The match is exact in case and punctuation.
    EXPECT_EQ(beamSize(u"pulse-inner"), BeamSize::pulseInner);
    EXPECT_EQ(beamSize(u"pulse_inner"), std::nullopt);
    EXPECT_EQ(beamSize(u"PULSE-INNER"), std::nullopt);
    // Going to text and back must give the same value, so no two sizes may share a key.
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

} // namespace

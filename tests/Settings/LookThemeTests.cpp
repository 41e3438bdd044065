/*
 * Checks the colours a look lends to the controls: its own gradient, or the accent in two
 * strengths when it has no colour.
 */
#include "Settings/LookTheme.h"

#include <gtest/gtest.h>

namespace {

TEST(LookTheme, WornColourTintsTheControlsAndNoColourFallsBackToTheAccent) {
    const QColor accent(10, 120, 250);
    for (PillColor none : {PillColor::glass, PillColor::off}) {
        PillLook look;
        look.color = none;
        const QList<QColor> theme = lookTheme(look, accent);
        ASSERT_EQ(theme.size(), 2);
        EXPECT_EQ(theme[0], accent);
        EXPECT_EQ(theme[1].rgb(), accent.rgb());
        EXPECT_NEAR(theme[1].alphaF(), 0.75, 0.01);
    }
    for (PillColor color : {PillColor::mint, PillColor::galaxy, PillColor::rainbow}) {
        PillLook look;
        look.color = color;
        const QList<QColor> stops = PillPalette::gradient(color);
        const QList<QColor> theme = lookTheme(look, accent);
        // At most three stops are taken: a gradient of up to three passes whole, and one of five
        // would keep its first three.
        EXPECT_EQ(theme, stops.size() < 4 ? stops : stops.first(3));
        EXPECT_LE(theme.size(), 3);
    }
}

} // namespace

/*
 * Checks the model behind the pill's appearance: the names its options are stored under, colour
 * conversion, palette sampling, and the rules that decide which finish, effects and flavour a look
 * ends up with. A PillLook keeps the raw choices, and its methods work out the result from finish,
 * colour and shape together, so the later tests set fields and compare the derived values. The
 * custom colours and the toasted switch are static and shared by all looks, and the fixture resets
 * them after each test.
 */
#include "Model/PillStyle.h"
#include "QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2.
RGB bytes(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

// The tight default suits values computed in double precision. Colours that passed through QColor
// need a wider tolerance.
void expectNear(const RGB& actual, const RGB& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// A straight blend: f = 0 gives a and f = 1 gives b. Red and blue at 0.5 make {0.5, 0, 0.5}.
RGB mix(const RGB& a, const RGB& b, double f) {
    return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)};
}

// Walks the enumeration and the expected names side by side, so both spelling and order are
// pinned. Reading back must be exact: upper case, a trailing space and a null string all give no
// value.
template <class Look> void expectRawValuesRoundTrip(std::initializer_list<const char*> names) {
    const auto cases = allCases<Look>();
    // The sizes must agree first, or the name iterator could run past the end of the list. A
    // failed ASSERT leaves this helper alone, and the calling test goes on to its next
    // enumeration.
    ASSERT_EQ(cases.size(), names.size());
    auto name = names.begin();
    for (auto value : cases) {
        EXPECT_EQ(rawValue(value), *name);
        EXPECT_EQ(lookFromRaw<Look>(QString::fromLatin1(*name)), value) << *name;
        EXPECT_FALSE(lookFromRaw<Look>(QString::fromLatin1(*name).toUpper())) << *name;
        EXPECT_FALSE(lookFromRaw<Look>(QString::fromLatin1(*name) + " ")) << *name;
        ++name;
    }
    EXPECT_FALSE(lookFromRaw<Look>(QString()));
}

class PillStyleTest : public ::testing::Test {
protected:
    // Both are static, so a value set by one test would otherwise change the palette and flavours
    // seen by the next.
    void TearDown() override {
        PillPalette::custom.clear();
        MarshmallowFlavors::toastedShips = false;
    }
};

} // namespace

// Renaming or reordering a case, or adding one without extending its list, fails here. Renaming
// would also leave values stored under the old name unreadable.
TEST_F(PillStyleTest, EveryEnumerationIsStoredByItsCaseNamesInDeclarationOrder) {
    expectRawValuesRoundTrip<PillColor>({"glass", "rainbow", "accent", "off", "mint", "sky",
                                         "blush", "peach", "sunset", "ocean", "aurora", "galaxy",
                                         "gold", "custom"});
    expectRawValuesRoundTrip<Pastel>({"mint", "sky", "blush", "peach"});
    expectRawValuesRoundTrip<PillFinish>({"glass", "solid", "marshmallow"});
    expectRawValuesRoundTrip<PillSize>({"small", "medium", "large"});
    expectRawValuesRoundTrip<ThinkingStyle>({"ribbon", "ring", "orbits", "web", "wave"});
    expectRawValuesRoundTrip<PillEffect>(
        {"comet", "core", "face", "pixels", "gradient", "equalizer"});
    expectRawValuesRoundTrip<FaceStyle>({"classic", "happy", "cat", "robot", "cool"});
    expectRawValuesRoundTrip<FaceShape>({"tavrin", "pill", "circle"});
    expectRawValuesRoundTrip<GlassesStyle>({"visor", "retro"});
    expectRawValuesRoundTrip<MarshmallowBuild>({"smooth"});
    expectRawValuesRoundTrip<MarshmallowFlavor>(
        {"classic", "white", "toasted", "mint", "sky", "blush", "peach"});
}

// Titles are separate from the stored names: off is shown as "None" and custom as "Your Colors".
TEST_F(PillStyleTest, ColoursAndPastelsHaveTheirTitles) {
    const std::vector<std::pair<PillColor, QString>> titles{
        {PillColor::glass, "Glass"},         {PillColor::rainbow, "Rainbow"},
        {PillColor::accent, "Accent Color"}, {PillColor::off, "None"},
        {PillColor::mint, "Mint"},           {PillColor::sky, "Sky"},
        {PillColor::blush, "Blush"},         {PillColor::peach, "Peach"},
        {PillColor::sunset, "Sunset"},       {PillColor::ocean, "Ocean"},
        {PillColor::aurora, "Aurora"},       {PillColor::galaxy, "Galaxy"},
        {PillColor::gold, "Gold"},           {PillColor::custom, "Your Colors"}};
    for (const auto& [color, expected] : titles)
        EXPECT_EQ(title(color), expected);
    EXPECT_EQ(title(Pastel::mint), "Mint");
    EXPECT_EQ(title(Pastel::peach), "Peach");
}

// Follows a pastel to its pill colour and from there to its marshmallow flavour, so the three
// enumerations must stay matched. Colours outside the pastels, such as galaxy and glass, have no
// flavour.
TEST_F(PillStyleTest, PastelsHaveTheirColoursAndFlavours) {
    const std::vector<std::tuple<Pastel, RGB, PillColor, MarshmallowFlavor>> pastels{
        {Pastel::mint, bytes(203, 235, 188), PillColor::mint, MarshmallowFlavor::mint},
        {Pastel::sky, bytes(188, 220, 235), PillColor::sky, MarshmallowFlavor::sky},
        {Pastel::blush, bytes(244, 188, 182), PillColor::blush, MarshmallowFlavor::blush},
        {Pastel::peach, bytes(244, 208, 182), PillColor::peach, MarshmallowFlavor::peach}};
    for (const auto& [pastel, expectedRgb, expectedColor, flavor] : pastels) {
        expectNear(rgb(pastel), expectedRgb);
        EXPECT_EQ(color(pastel), expectedColor);
        EXPECT_EQ(tavrinFlavor(expectedColor), flavor);
    }
    EXPECT_FALSE(tavrinFlavor(PillColor::galaxy));
    EXPECT_FALSE(tavrinFlavor(PillColor::glass));
}

// Hashes and spaces are trimmed from both ends, then exactly six characters must remain and read
// as a hexadecimal number. A sign takes up one of the six: "+12345" is 0x012345, giving 1, 0x23
// and 0x45. "-00000" is zero and passes, while "-00001" is negative and does not. Inner spaces and
// a leading tab are not trimmed.
TEST_F(PillStyleTest, HexTextParsesOnlySixDigitsAfterTrimmingHashesAndSpaces) {
    const std::vector<std::pair<QString, std::optional<RGB>>> cases{
        {"#CBEBBC", bytes(203, 235, 188)},
        {"cbebbc", bytes(203, 235, 188)},
        {"  #cbebbc  ", bytes(203, 235, 188)},
        {"##CBEBBC#", bytes(203, 235, 188)},
        {"+12345", bytes(0x01, 0x23, 0x45)},
        {"-00000", bytes(0, 0, 0)},
        {"-00001", std::nullopt},
        {"#CBE", std::nullopt},
        {"#CBEBBC80", std::nullopt},
        {"CB EB BC", std::nullopt},
        {"GGGGGG", std::nullopt},
        {"\tCBEBBC", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [text, expected] : cases) {
        const auto parsed = RGB::fromHex(text);
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << text.toStdString();
        if (expected)
            expectNear(*parsed, *expected);
    }
}

// Components are cut off, not rounded: 0.5 * 255 = 127.5 becomes 127, which is 7F.
TEST_F(PillStyleTest, HexFormTruncatesEachComponentAndRoundTrips) {
    EXPECT_EQ((RGB{1, 1, 1}).hex(), "#FFFFFF");
    EXPECT_EQ((RGB{0.5, 0.5, 0.5}).hex(), "#7F7F7F");
    EXPECT_EQ((RGB{0, 0, 0}).hex(), "#000000");
    // Dividing by 255 and multiplying back must not land just below the whole number, because
    // truncation would then lose a step. The round trip guards against that.
    for (const QString text : {"cbebbc", "#0a1B2c", "ff0000"})
        EXPECT_EQ(RGB::fromHex(text)->hex(), "#" + QString(text).remove('#').toUpper());
}

TEST_F(PillStyleTest, PlatformColourReadsAsSrgbComponentsAndInvalidAsWhite) {
    // The platform colour keeps single-precision components.
    expectNear(RGB::from(QColor(255, 0, 51)), bytes(255, 0, 51), 1e-6);
    // This colour is held as hue, saturation and value, so its components must be converted first.
    // Hue 0 at full saturation and value is pure red.
    expectNear(RGB::from(QColor::fromHsvF(0, 1, 1)), RGB{1, 0, 0}, 1e-6);
    // An invalid QColor has no meaningful components, and white stands in for it.
    expectNear(RGB::from(QColor()), RGB{1, 1, 1});
}

// Two stops sit at 0 and pi, so pi / 2 is halfway from a to b and 3 * pi / 2 is halfway from b
// back to a. The angle is in radians but drift is in degrees, where 90 makes a quarter turn.
// Negative angles and those beyond a full turn wrap: 2 * pi + pi / 2 gives the same colour as pi /
// 2.
TEST_F(PillStyleTest, SampleSpreadsStopsRoundTheCircleAndTurnsWithDrift) {
    const RGB a{1, 0, 0}, b{0, 0, 1};
    const std::vector<RGB> stops{a, b};
    const std::vector<std::tuple<double, double, RGB>> cases{{0, 0, a},
                                                             {pi / 2, 0, mix(a, b, 0.5)},
                                                             {pi, 0, b},
                                                             {3 * pi / 2, 0, mix(b, a, 0.5)},
                                                             {0, 90, mix(b, a, 0.5)},
                                                             {-pi / 2, 0, mix(b, a, 0.5)},
                                                             {2 * pi + pi / 2, 0, mix(a, b, 0.5)}};
    for (const auto& [angle, drift, expected] : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << angle << " drift " << drift);
        expectNear(PillPalette::sample(stops, angle, drift), expected);
    }
}

// With no stops there is nothing to blend, so the answer is white. A NaN or infinite position
// cannot be turned into a stop index, and the first stop is returned instead.
TEST_F(PillStyleTest, SampleSurvivesNoStopsAndNonFiniteAngles) {
    const std::vector<RGB> stops{RGB{1, 0, 0}, RGB{0, 0, 1}};
    expectNear(PillPalette::sample({}, 1, 0), RGB{1, 1, 1});
    expectNear(PillPalette::sample(stops, std::nan(""), 0), stops[0]);
    expectNear(PillPalette::sample(stops, 0, INFINITY), stops[0]);
}

// The first stop is repeated at the end so that a gradient run round a circle joins without a
// seam. The single mint stop therefore yields 2 colours, and the eight rainbow stops yield 9.
TEST_F(PillStyleTest, GradientClosesWithItsFirstStop) {
    const auto mint = PillPalette::gradient(PillColor::mint);
    ASSERT_EQ(mint.size(), 2);
    EXPECT_EQ(mint[0], mint[1]);
    EXPECT_EQ(mint[0], rgb(Pastel::mint).color());

    const auto rainbow = PillPalette::gradient(PillColor::rainbow);
    ASSERT_EQ(rainbow.size(), 9);
    EXPECT_EQ(rainbow.front(), rainbow.back());
    EXPECT_EQ(rainbow[1], PillPalette::rainbow[1].color());
}

// One colour is not enough to make a gradient, so the rainbow is used until there are two. The
// custom list itself is left as it was.
TEST_F(PillStyleTest, CustomStopsNeedTwoColoursElseRainbow) {
    PillPalette::custom = {RGB{1, 0, 0}};
    EXPECT_EQ(PillPalette::stops(PillColor::custom), PillPalette::rainbow);
    PillPalette::custom = {RGB{1, 0, 0}, RGB{0, 1, 0}};
    EXPECT_EQ(PillPalette::stops(PillColor::custom), PillPalette::custom);
}

TEST_F(PillStyleTest, EveryColourHasItsStopsAndAccentStopsFollowTheAccent) {
    using C = PillColor;
    // The custom row expects the rainbow because the custom list is empty here. Rows 1 and 10 are
    // read again by index below, so a new row must go after them or those indexes must change.
    const std::vector<std::pair<C, std::vector<RGB>>> fixed{
        {C::glass, {{0.95, 0.97, 1.0}, {0.8, 0.86, 0.98}, {1.0, 1.0, 1.0}, {0.86, 0.9, 0.97}}},
        {C::rainbow,
         {{1.0, 0.2, 0.39},
          {0.16, 0.55, 1.0},
          {0.2, 0.78, 0.31},
          {0.12, 0.73, 0.67},
          {0.39, 0.27, 1.0},
          {1.0, 0.47, 0.16},
          {0.94, 0.2, 0.71},
          {0.71, 0.16, 0.94}}},
        {C::off, {{0.93, 0.94, 0.97}, {0.62, 0.64, 0.7}, {0.97, 0.97, 0.98}, {0.55, 0.57, 0.63}}},
        {C::mint, {rgb(Pastel::mint)}},
        {C::sky, {rgb(Pastel::sky)}},
        {C::blush, {rgb(Pastel::blush)}},
        {C::peach, {rgb(Pastel::peach)}},
        {C::sunset,
         {{1.0, 0.42, 0.21},
          {1.0, 0.72, 0.28},
          {0.98, 0.3, 0.45},
          {0.72, 0.24, 0.62},
          {1.0, 0.56, 0.3}}},
        {C::ocean,
         {{0.1, 0.55, 1.0},
          {0.16, 0.85, 0.85},
          {0.2, 0.35, 0.95},
          {0.45, 0.9, 1.0},
          {0.12, 0.65, 0.75}}},
        {C::aurora,
         {{0.2, 0.95, 0.55},
          {0.3, 0.7, 1.0},
          {0.6, 0.35, 1.0},
          {0.25, 0.9, 0.8},
          {0.8, 0.4, 0.95}}},
        {C::galaxy,
         {{0.62, 0.36, 1.0},
          {0.3, 0.45, 1.0},
          {0.95, 0.4, 0.85},
          {0.45, 0.85, 1.0},
          {0.8, 0.7, 1.0},
          {0.5, 0.25, 0.9}}},
        {C::gold,
         {{1.0, 0.84, 0.4},
          {0.8, 0.55, 0.16},
          {1.0, 0.95, 0.72},
          {0.7, 0.45, 0.12},
          {0.96, 0.74, 0.3}}},
        {C::custom, PillPalette::rainbow}};
    for (const auto& [color, stops] : fixed)
        EXPECT_EQ(PillPalette::stops(color), stops) << rawValue(color);
    EXPECT_EQ(PillPalette::rainbow, fixed[1].second);
    EXPECT_EQ(PillPalette::galaxy, fixed[10].second);

    // The accent is not fixed, so the other stops are checked against the first: 45 percent
    // towards white, darkened to three quarters, and 20 percent towards white. A component of 0.4
    // would give 0.67, 0.3 and 0.52.
    const auto accent = PillPalette::stops(PillColor::accent);
    ASSERT_EQ(accent.size(), 4u);
    const RGB c = accent[0];
    expectNear(accent[1], mix(c, RGB{1, 1, 1}, 0.45));
    expectNear(accent[2], RGB{c.r * 0.75, c.g * 0.75, c.b * 0.75});
    expectNear(accent[3], mix(c, RGB{1, 1, 1}, 0.2));
}

// Maps a stored colour to one that is still offered. Rainbow becomes blush, for instance, while
// mint stays as it is.
TEST_F(PillStyleTest, RetiredColoursBecomeOfferedOnesOnce) {
    const std::vector<std::pair<PillColor, PillColor>> cases{
        {PillColor::glass, PillColor::glass},  {PillColor::rainbow, PillColor::blush},
        {PillColor::accent, PillColor::sky},   {PillColor::off, PillColor::off},
        {PillColor::mint, PillColor::mint},    {PillColor::sky, PillColor::sky},
        {PillColor::blush, PillColor::blush},  {PillColor::peach, PillColor::peach},
        {PillColor::sunset, PillColor::peach}, {PillColor::ocean, PillColor::sky},
        {PillColor::aurora, PillColor::mint},  {PillColor::galaxy, PillColor::galaxy},
        {PillColor::gold, PillColor::peach},   {PillColor::custom, PillColor::glass}};
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(replacement(stored), expected) << rawValue(stored);
        EXPECT_TRUE(isOffered(expected));
        // Applying the replacement again changes nothing, so it can be run on a value that was
        // already replaced.
        EXPECT_EQ(replacement(replacement(stored)), expected);
        // A colour is offered exactly when it is its own replacement, which keeps the two
        // functions in agreement.
        EXPECT_EQ(isOffered(stored), stored == expected);
    }
}

// Marshmallow exists for the tavrin shape alone, and elsewhere it resolves to glass. Effects go
// the other way: tavrin takes just the face, while the other shapes take them all.
TEST_F(PillStyleTest, MarshmallowFinishAndInnerEffectsDependOnTheShape) {
    for (auto shape : allCases<FaceShape>()) {
        const bool tavrin = shape == FaceShape::tavrin;
        EXPECT_TRUE(isAllowed(PillFinish::glass, shape));
        EXPECT_TRUE(isAllowed(PillFinish::solid, shape));
        EXPECT_EQ(isAllowed(PillFinish::marshmallow, shape), tavrin);
        EXPECT_EQ(resolved(PillFinish::solid, shape), PillFinish::solid);
        EXPECT_EQ(resolved(PillFinish::marshmallow, shape),
                  tavrin ? PillFinish::marshmallow : PillFinish::glass);
        for (auto effect : allCases<PillEffect>())
            EXPECT_EQ(isAllowed(effect, shape), !tavrin || effect == PillEffect::face);
    }
    // The ringless set leaves out comet and core.
    EXPECT_EQ(ringlessEffects(), (PillEffects{PillEffect::face, PillEffect::pixels,
                                              PillEffect::gradient, PillEffect::equalizer}));
}

// The method edits the look in place by dropping effects its shape does not allow. The set may end
// up empty, as with comet on the tavrin shape, and no other effect is put in its place.
TEST_F(PillStyleTest, KeepAllowedEffectsLeavesOnlyTheFaceOnTheTavrinShape) {
    PillLook look;
    look.faceShape = FaceShape::tavrin;
    look.effects = {PillEffect::equalizer, PillEffect::face};
    look.keepAllowedEffects();
    EXPECT_EQ(look.effects, PillEffects{PillEffect::face});

    look.effects = {PillEffect::comet};
    look.keepAllowedEffects();
    EXPECT_TRUE(look.effects.empty());

    look.faceShape = FaceShape::pill;
    // On the pill shape the full set must come through untouched, which shows that filtering
    // depends on the shape.
    const auto cases = allCases<PillEffect>();
    const PillEffects all(cases.begin(), cases.end());
    look.effects = all;
    look.keepAllowedEffects();
    EXPECT_EQ(look.effects, all);
}

// The former name "wayfarer" still reads as retro. Matching is case-sensitive, and a missing or
// unknown name falls back to the visor.
TEST_F(PillStyleTest, StoredGlassesReadTheFormerRetroName) {
    EXPECT_EQ(savedGlassesStyle(QString("retro")), GlassesStyle::retro);
    EXPECT_EQ(savedGlassesStyle(QString("wayfarer")), GlassesStyle::retro);
    EXPECT_EQ(savedGlassesStyle(QString("Retro")), GlassesStyle::visor);
    EXPECT_EQ(savedGlassesStyle(QString("visor")), GlassesStyle::visor);
    EXPECT_EQ(savedGlassesStyle(std::nullopt), GlassesStyle::visor);
}

// The look keeps toasted as its stored flavour throughout. While the switch is off, flavor()
// answers white without altering the field, so the same object turns toasted as soon as the switch
// goes on.
TEST_F(PillStyleTest, ToastedFlavourOnlyWhileTheSwitchIsOn) {
    PillLook look;
    look.finish = PillFinish::marshmallow;
    look.faceShape = FaceShape::tavrin;
    look.color = PillColor::glass;
    look.marshmallow = MarshmallowFlavor::toasted;

    EXPECT_EQ(MarshmallowFlavors::cooking(), std::vector{MarshmallowFlavor::white});
    EXPECT_EQ(look.flavor(), MarshmallowFlavor::white);
    EXPECT_FALSE(look.cooked());

    MarshmallowFlavors::toastedShips = true;
    EXPECT_EQ(MarshmallowFlavors::cooking(),
              (std::vector{MarshmallowFlavor::white, MarshmallowFlavor::toasted}));
    EXPECT_EQ(look.flavor(), MarshmallowFlavor::toasted);
    EXPECT_TRUE(look.cooked());

    // Toasting also depends on the colour: with galaxy chosen, the flavour falls back to white
    // even though the switch is still on.
    look.color = PillColor::galaxy;
    EXPECT_EQ(look.flavor(), MarshmallowFlavor::white);
    EXPECT_FALSE(look.cooked());
}

TEST_F(PillStyleTest, DerivedValuesFollowFinishColourAndShape) {
    using F = PillFinish;
    using C = PillColor;
    using S = FaceShape;
    using T = MarshmallowFlavor;
    // The first three members are the inputs set on the look, and the rest are the results
    // expected from its methods.
    struct Row {
        std::optional<F> finish;
        C color;
        S shape;
        F material;
        C skin;
        T flavor;
        std::optional<T> flatSolid;
        bool lightBody;
    };
    // With no finish stored, the colour decides the material: glass gives glass, while mint and
    // off give solid. Finish and colour can also overrule each other: a glass finish on off has a
    // glass skin, and a solid finish on glass has the off skin, with flat white on the tavrin
    // shape. Marshmallow on a circle turns to glass but keeps its sky skin.
    const std::vector<Row> rows{
        {std::nullopt, C::glass, S::tavrin, F::glass, C::glass, T::classic, std::nullopt, false},
        {std::nullopt, C::glass, S::pill, F::glass, C::glass, T::classic, std::nullopt, false},
        {std::nullopt, C::glass, S::circle, F::glass, C::glass, T::classic, std::nullopt, false},
        {std::nullopt, C::mint, S::tavrin, F::solid, C::mint, T::classic, T::mint, true},
        {std::nullopt, C::off, S::pill, F::solid, C::off, T::classic, std::nullopt, false},
        {F::glass, C::off, S::tavrin, F::glass, C::glass, T::classic, std::nullopt, false},
        {F::solid, C::glass, S::tavrin, F::solid, C::off, T::classic, T::white, true},
        {F::solid, C::galaxy, S::tavrin, F::solid, C::galaxy, T::classic, std::nullopt, false},
        {F::marshmallow, C::glass, S::tavrin, F::marshmallow, C::glass, T::white, std::nullopt,
         true},
        {F::marshmallow, C::peach, S::tavrin, F::marshmallow, C::peach, T::peach, std::nullopt,
         true},
        {F::marshmallow, C::sky, S::circle, F::glass, C::sky, T::classic, std::nullopt, false}};
    for (const auto& row : rows) {
        // Names the row in any failure message, with "absent" for a missing finish, since the loop
        // would otherwise not tell which row failed.
        SCOPED_TRACE(testing::Message() << (row.finish ? rawValue(*row.finish) : "absent") << " "
                                        << rawValue(row.color) << " " << rawValue(row.shape));
        PillLook look;
        look.finish = row.finish;
        look.color = row.color;
        look.faceShape = row.shape;
        EXPECT_EQ(look.material(), row.material);
        EXPECT_EQ(look.skin(), row.skin);
        EXPECT_EQ(look.flavor(), row.flavor);
        EXPECT_EQ(look.flatSolid(), row.flatSolid);
        EXPECT_EQ(look.lightBody(), row.lightBody);
        // The toasted switch is off here and no row picks the toasted flavour.
        EXPECT_FALSE(look.cooked());
    }
}

// Equality compares the stored fields, not the derived ones. A look without a finish and one with
// glass can have the same material and are still unequal.
TEST_F(PillStyleTest, LooksAreEqualOnlyWhenEveryFieldIs) {
    PillLook a, b;
    EXPECT_EQ(a, b);
    b.finish = PillFinish::glass;
    EXPECT_NE(a, b) << "an absent finish differs from glass";
    b = a;
    b.tint = 0.36;
    EXPECT_NE(a, b);
}

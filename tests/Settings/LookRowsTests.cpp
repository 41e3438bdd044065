/*
 * Plays the pointer's part on rows of look choices: a test stores preferences and a word count,
 * builds a row from them, and hands one of its choices to enter, click or leave with the pane. The
 * preferences then show what is worn, the pane what is tried on and what the caption says. Rows
 * reflect the state they were built from, so they are built again after a change. A locked choice
 * can be tried on but a click does not store it.
 */
#include "Install.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Runtime/VirtualScheduler.h"
#include "Settings/LookRows.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class LookRowsTest : public ::testing::Test {
public:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        // Captions are expected with US digit grouping, as in "2,000 to go", so the default locale
        // is pinned here.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        wordsAt(0);
    }
    void TearDown() override {
        pane.reset();
        QLocale::setDefault(QLocale::system());
        Runtime::setScheduler(nullptr);
    }

    // Starts usage over at the given count with a new pane, so an earlier caption or trial is
    // gone. The preferences stay, which lets a test change the count halfway. The pane reads the
    // count through the fixture and so follows whichever Usage is current.
    void wordsAt(int words) {
        auto defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        defaults->set("usageWords", qint64(words));
        usage = std::make_unique<Usage>(defaults);
        pane = std::make_unique<PillPaneModel>([this] { return usage->words(); });
    }

    LookContext context() { return {prefs, *usage, usage->look(prefs)}; }

    // Matches the exact title and throws when there is none, which fails the test. The reference
    // points into the row: a row made inside a call's arguments lives to the end of that
    // statement, so a choice needed longer is copied or its row kept in a variable.
    static const LookChoice& named(const LookRow& row, const QString& title) {
        for (const LookChoice& choice : row.choices)
            if (choice.tryOn.title == title)
                return choice;
        throw std::runtime_error("no choice " + title.toStdString());
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    // Untouched, this holds the Tavrin shape, glass finish, no colour, the face as the only effect
    // and medium size; many expectations below rest on that.
    Preferences prefs{std::make_shared<Platform::Sim::MemorySettingsStore>()};
    std::unique_ptr<Usage> usage;
    std::unique_ptr<PillPaneModel> pane;
};

// With status text on, neither enter nor click acts on the dimmed choice, so the pane keeps its
// resting caption. The stored shape stays tavrin, although the note speaks of a pill.
TEST_F(LookRowsTest, StatusTextKeepsTheShapeRowOutOfReach) {
    prefs.setHudShowsText(true);
    const LookRow row = LookRows::shape(context());
    EXPECT_EQ(row.note, "Status text keeps it a pill");
    const LookChoice& circle = named(row, "Circle");
    EXPECT_DOUBLE_EQ(circle.opacity, 0.45);
    LookRows::enter(circle, *pane);
    LookRows::click(circle, *pane, prefs);
    EXPECT_EQ(pane->trying(), std::nullopt);
    EXPECT_EQ(pane->caption(), "Point at anything to try it on.");
    EXPECT_EQ(prefs.faceShape(), FaceShape::tavrin);
}

// One click can change two settings: marshmallow does not go with the circle, so the finish falls
// to glass and the caption names both. Going back to Tavrin does not restore marshmallow, so only
// the shape is confirmed.
TEST_F(LookRowsTest, LeavingTheTavrinShapeTellsTheMaterialThatReplacedMarshmallow) {
    prefs.setPillFinish(PillFinish::marshmallow);
    LookRows::click(named(LookRows::shape(context()), "Circle"), *pane, prefs);
    EXPECT_EQ(prefs.faceShape(), FaceShape::circle);
    EXPECT_EQ(prefs.pillFinish(), PillFinish::glass);
    EXPECT_EQ(pane->caption(), "✓ Shape: Circle, Material: Glass");
    LookRows::click(named(LookRows::shape(context()), "Tavrin"), *pane, prefs);
    EXPECT_EQ(pane->caption(), "✓ Shape: Tavrin");
    EXPECT_EQ(prefs.pillFinish(), PillFinish::glass);
}

TEST_F(LookRowsTest, MarshmallowIsOnlyOfferedOnTheTavrinShape) {
    prefs.setFaceShape(FaceShape::pill);
    const LookRow row = LookRows::material(context());
    EXPECT_EQ(row.note, "Marshmallow is only for the Tavrin shape");
    const LookChoice& marshmallow = named(row, "Marshmallow");
    EXPECT_FALSE(marshmallow.enabled);
    EXPECT_DOUBLE_EQ(marshmallow.opacity, 0.45);
    LookRows::enter(marshmallow, *pane);
    LookRows::click(marshmallow, *pane, prefs);
    EXPECT_EQ(pane->trying(), std::nullopt);
    EXPECT_EQ(prefs.pillFinish(), PillFinish::glass);
    EXPECT_EQ(LookRows::material(context()).choices.size(), 3u);
}

// The lock holds back the click, not the trial. The distance is the lock's words less those so
// far, 300 - 120 = 180, and the caption still tells it after the pointer has left.
TEST_F(LookRowsTest, ALockedSolidIsTriedOnAndTellsItsDistanceButIsNeverWorn) {
    wordsAt(120);
    const LookChoice solid = named(LookRows::material(context()), "Solid");
    ASSERT_TRUE(solid.locked());
    EXPECT_EQ(solid.tryOn.lock->words, 300);
    EXPECT_EQ(solid.tryOn.look.finish, PillFinish::solid);
    LookRows::enter(solid, *pane);
    EXPECT_EQ(pane->trying(), solid.tryOn);
    LookRows::click(solid, *pane, prefs);
    LookRows::leave(solid, *pane);
    EXPECT_EQ(prefs.pillFinish(), PillFinish::glass);
    EXPECT_EQ(pane->caption(), "Solid unlocks at 300 words. 180 to go.");
    EXPECT_EQ(pane->lockedNote()->hint, std::nullopt);
}

TEST_F(LookRowsTest, TheSolidHintFollowsTheRestOfTheLook) {
    wordsAt(200000);
    struct Case {
        FaceShape shape;
        PillColor color;
        const char* hint;
    };
    const Case cases[] = {
        {FaceShape::tavrin, PillColor::mint,
         "Flat and simple, like the app icon. White, or your pastel."},
        {FaceShape::tavrin, PillColor::galaxy, "Deep space, with star-colored dots."},
        {FaceShape::pill, PillColor::mint, "A dark pill that glows in your color."},
    };
    for (const Case& c : cases) {
        prefs.setFaceShape(c.shape);
        prefs.setPillColor(c.color);
        EXPECT_EQ(named(LookRows::material(context()), "Solid").tryOn.hint, c.hint);
    }
}

TEST_F(LookRowsTest, TheTintSliderShowsOnlyForAColouredGlassLook) {
    wordsAt(200000);
    EXPECT_FALSE(LookRows::showsTint(context()));
    prefs.setPillColor(PillColor::mint);
    prefs.setPillFinish(PillFinish::glass);
    EXPECT_TRUE(LookRows::showsTint(context()));
    prefs.setPillFinish(PillFinish::solid);
    EXPECT_FALSE(LookRows::showsTint(context()));
    // The finish goes back to glass first, so that the last answer depends on the colour alone.
    prefs.setPillFinish(PillFinish::glass);
    prefs.setPillColor(PillColor::off);
    EXPECT_FALSE(LookRows::showsTint(context()));
}

TEST_F(LookRowsTest, GalaxyCannotBeToasted) {
    wordsAt(200000);
    prefs.setPillFinish(PillFinish::marshmallow);
    EXPECT_EQ(LookRows::flavor(context()), std::nullopt); // toasted marshmallows are not offered
    MarshmallowFlavors::toastedShips = true;
    prefs.setPillColor(PillColor::galaxy);
    prefs.setMarshmallow(MarshmallowFlavor::toasted);
    const auto row = LookRows::flavor(context());
    // The switch is static and would leak into later tests, so it is turned back before the ASSERT
    // that could leave this one early.
    MarshmallowFlavors::toastedShips = false;
    ASSERT_TRUE(row);
    const LookChoice& toasted = named(*row, "Toasted");
    // Toasted is the stored flavor, yet it does not show as selected while the colour is galaxy.
    EXPECT_FALSE(toasted.selected);
    EXPECT_FALSE(toasted.enabled);
    EXPECT_TRUE(toasted.pointable);
    EXPECT_DOUBLE_EQ(toasted.opacity, 0.35);
    EXPECT_EQ(toasted.help, "Galaxy can't be toasted. Pick another color first.");
}

TEST_F(LookRowsTest, TavrinHoldsAFaceOrNothingButEveryEffectCanBeTriedOn) {
    wordsAt(200000);
    const LookRow row = LookRows::inside(context());
    ASSERT_EQ(row.choices.size(), 7u);
    for (const LookChoice& choice : row.choices) {
        const bool open = choice.tryOn.title == "Nothing" || choice.tryOn.title == "Face";
        EXPECT_EQ(choice.enabled, open) << choice.tryOn.title.toStdString();
        EXPECT_DOUBLE_EQ(choice.opacity, open ? 1 : 0.35);
    }
    const LookChoice& comet = named(row, "Comet");
    EXPECT_EQ(comet.help,
              "Tavrin holds a face or nothing. Pick the Pill or Circle shape for this one.");
    LookRows::enter(comet, *pane);
    EXPECT_EQ(pane->caption(), "A light races around the rim. Ctrl-click to mix.");
    // The trial does start, but its look leaves the comet out, since the Tavrin shape cannot hold
    // it.
    EXPECT_FALSE(pane->trying()->look.effects.contains(PillEffect::comet));
    LookRows::click(comet, *pane, prefs);
    EXPECT_EQ(prefs.pillEffects(), PillEffects{PillEffect::face});
}

TEST_F(LookRowsTest, CtrlClickMixesEffectsOnlyWithTheStackingPerk) {
    struct Step {
        const char* effect;
        bool ctrl;
        PillEffects stored;
        const char* confirmation;
    };
    using enum PillEffect;
    // Each step starts from what the one before stored. Ctrl adds Comet to the face, Pixels then
    // takes the face's place, a second Ctrl-click takes Comet out, and Core joins Pixels. The last
    // click has no Ctrl, so Pixels alone replaces the set.
    const Step withPerk[] = {
        {"Comet", true, {face, comet}, "✓ Comet on"},
        {"Pixels", true, {comet, pixels}, "✓ Pixels on"},
        {"Comet", true, {pixels}, "✓ Comet off"},
        {"Core", true, {core, pixels}, "✓ Core on"},
        {"Pixels", false, {pixels}, "✓ Inside: Pixels"},
    };
    wordsAt(200000);
    prefs.setFaceShape(FaceShape::pill);
    prefs.setPillEffects({face});
    for (const Step& step : withPerk) {
        LookRows::click(named(LookRows::inside(context()), step.effect), *pane, prefs, step.ctrl);
        EXPECT_EQ(prefs.pillEffects(), step.stored) << step.effect;
        EXPECT_EQ(pane->caption(), step.confirmation) << step.effect;
    }

    wordsAt(7500); // Comet reached, the perk not yet
    // Starting from the face tells the outcomes apart: mixing would store face and comet,
    // replacing stores comet only. Without the perk even a Ctrl-click replaces, and the hint does
    // not mention mixing.
    prefs.setPillEffects({face});
    const LookChoice plain = named(LookRows::inside(context()), "Comet");
    EXPECT_EQ(plain.tryOn.hint, "A light races around the rim.");
    LookRows::click(plain, *pane, prefs, true);
    EXPECT_EQ(prefs.pillEffects(), PillEffects{PillEffect::comet});
    EXPECT_EQ(pane->caption(), "✓ Inside: Comet");
}

// The lock is a whole rung, whose title can name more than the effect asked about. Ctrl does not
// get past it, and at 0 words the distance is the full 2,000.
TEST_F(LookRowsTest, ALockedEffectCarriesTheFirstRungThatGivesIt) {
    prefs.setFaceShape(FaceShape::pill);
    const LookChoice core = named(LookRows::inside(context()), "Core");
    ASSERT_TRUE(core.locked());
    EXPECT_EQ(core.tryOn.lock->title, "Robot face + Core");
    LookRows::click(core, *pane, prefs, true);
    EXPECT_EQ(prefs.pillEffects(), PillEffects{PillEffect::face});
    EXPECT_EQ(pane->caption(), "Core unlocks at 2,000 words. 2,000 to go.");
}

} // namespace

namespace {

// Both glass and off count as no colour and select the same swatch. The last face choice needs a
// colour, so pointing at it starts no trial.
TEST_F(LookRowsTest, NoColourSelectsOnlyTheNoColourSwatchAndKeepsTheFaceWhite) {
    prefs.setFaceShape(FaceShape::pill);
    for (PillColor stored : {PillColor::glass, PillColor::off}) {
        prefs.setPillColor(stored);
        const LookRow colors = LookRows::color(context());
        for (const LookChoice& swatch : colors.choices)
            EXPECT_EQ(swatch.selected, swatch.tryOn.title == "No color")
                << swatch.tryOn.title.toStdString();
        const LookRow faces = LookRows::face(context());
        const LookChoice& inColor = faces.choices.back();
        EXPECT_FALSE(inColor.enabled);
        EXPECT_EQ(inColor.help, "Pick a color to use this");
        LookRows::enter(inColor, *pane);
        EXPECT_EQ(pane->trying(), std::nullopt);
    }
}

// The Galaxy rule from the other side: the stored flavor shuts out the colour, even with
// toastedShips left off, until the flavor is white.
TEST_F(LookRowsTest, AToastedMarshmallowRefusesGalaxy) {
    wordsAt(200000);
    prefs.setPillFinish(PillFinish::marshmallow);
    prefs.setMarshmallow(MarshmallowFlavor::toasted);
    const LookChoice galaxy = named(LookRows::color(context()), "Galaxy");
    EXPECT_FALSE(galaxy.enabled);
    EXPECT_DOUBLE_EQ(galaxy.opacity, 0.35);
    EXPECT_EQ(galaxy.help, "Galaxy can't be toasted. Pick Plain first.");
    LookRows::click(galaxy, *pane, prefs);
    EXPECT_EQ(prefs.pillColor(), PillColor::glass);
    prefs.setMarshmallow(MarshmallowFlavor::white);
    EXPECT_TRUE(named(LookRows::color(context()), "Galaxy").enabled);
}

TEST_F(LookRowsTest, ColoursAndFacesConfirmWhatTheyWear) {
    wordsAt(200000);
    struct Step {
        // A function, not a finished row, because each row has to be built after the earlier
        // clicks. The glasses row is an optional that is empty for the cat face, so its step comes
        // after the one that picks Cool.
        std::function<LookRow()> row;
        const char* title;
        const char* confirmation;
    };
    const Step steps[] = {
        {[&] { return LookRows::color(context()); }, "Mint", "✓ Color: Mint"},
        {[&] { return LookRows::color(context()); }, "No color", "✓ No color"},
        {[&] { return LookRows::face(context()); }, "Cool face", "✓ Face: Cool"},
        {[&] { return *LookRows::glasses(context()); }, "Retro", "✓ Glasses: Retro"},
    };
    for (const Step& step : steps) {
        LookRows::click(named(step.row(), step.title), *pane, prefs);
        EXPECT_EQ(pane->caption(), step.confirmation) << step.title;
    }
    EXPECT_EQ(prefs.pillColor(), PillColor::off);
    EXPECT_EQ(prefs.faceStyle(), FaceStyle::cool);
    EXPECT_EQ(prefs.glassesStyle(), GlassesStyle::retro);
    prefs.setFaceStyle(FaceStyle::cat);
    EXPECT_EQ(LookRows::glasses(context()), std::nullopt);
}

// A missing face effect hides the locks: at 0 words no choice reads as locked, yet Happy face does
// as soon as the effect is back.
TEST_F(LookRowsTest, WithoutTheFaceTheFaceRowIsDimmedAndInert) {
    wordsAt(0);
    prefs.setPillEffects({});
    const LookRow row = LookRows::face(context());
    for (const LookChoice& choice : row.choices) {
        EXPECT_DOUBLE_EQ(choice.opacity, 0.4);
        EXPECT_FALSE(choice.selected);
        EXPECT_FALSE(choice.locked());
        EXPECT_EQ(choice.help, "Pick Face under Inside to use these");
        LookRows::enter(choice, *pane);
    }
    EXPECT_EQ(pane->trying(), std::nullopt);
    prefs.setPillEffects({PillEffect::face});
    EXPECT_TRUE(named(LookRows::face(context()), "Happy face").locked());
}

} // namespace

namespace {

// Pointing at a tile sets the trial's moment to thinking, so even a locked style is seen in use.
// The note left by the click carries no moment of its own.
TEST_F(LookRowsTest, ThinkingTilesPlayTheThinkingMomentAndLockedOnesOnlyTellTheirDistance) {
    const LookRow row = LookRows::thinking(context());
    ASSERT_EQ(row.choices.size(), 5u);
    const LookChoice& web = named(row, "Web");
    EXPECT_TRUE(web.selected);
    EXPECT_FALSE(web.locked());
    const LookChoice& orbits = named(row, "Orbits");
    ASSERT_TRUE(orbits.locked());
    LookRows::enter(orbits, *pane);
    EXPECT_EQ(pane->trying()->moment, StageMoment{StageMoment::thinking});
    EXPECT_EQ(pane->trying()->look.thinking, ThinkingStyle::orbits);
    LookRows::click(orbits, *pane, prefs);
    EXPECT_EQ(prefs.thinkingStyle(), ThinkingStyle::web);
    EXPECT_EQ(pane->lockedNote()->moment, std::nullopt);
    EXPECT_EQ(pane->caption(), "Orbits unlocks at 4,000 words. 4,000 to go.");
}

TEST_F(LookRowsTest, SizesAndOptionsTryOnTheirOppositeAndWriteWithoutLocks) {
    LookRows::click(named(LookRows::size(context()), "Large size"), *pane, prefs);
    EXPECT_EQ(prefs.pillSize(), PillSize::large);
    EXPECT_EQ(pane->caption(), "✓ Size: Large");

    // Options are found by position, text first and dots second. The title names the state to be
    // tried on, so it changes once text is on.
    const LookChoice text = LookRows::options(context()).choices[0];
    EXPECT_EQ(text.tryOn.title, "With text");
    EXPECT_TRUE(text.tryOn.look.showsText);
    prefs.setHudShowsText(true);
    EXPECT_EQ(LookRows::options(context()).choices[0].tryOn.title, "Without text");

    // No colour: the dots option waits, keeping what is stored.
    const LookChoice dots = LookRows::options(context()).choices[1];
    EXPECT_FALSE(dots.enabled);
    EXPECT_FALSE(dots.selected);
    EXPECT_EQ(dots.help, "Pick a color to use this.");
    LookRows::click(dots, *pane, prefs);
    EXPECT_TRUE(prefs.colorfulDots());
    prefs.setPillColor(PillColor::mint);
    EXPECT_TRUE(LookRows::options(context()).choices[1].selected);
}

TEST_F(LookRowsTest, TheResetIsOutOfUseOnTheDefaultLook) {
    EXPECT_FALSE(LookRows::reset(context()).enabled);
    prefs.setPillSize(PillSize::small);
    const LookChoice reset = LookRows::reset(context());
    ASSERT_TRUE(reset.enabled);
    LookRows::enter(reset, *pane);
    EXPECT_EQ(pane->trying()->look.faceShape, FaceShape::tavrin);
    LookRows::click(reset, *pane, prefs);
    EXPECT_EQ(pane->caption(), "✓ Back to the default look");
    EXPECT_EQ(prefs.pillSize(), PillSize::medium);
    // Ends the reset's own trial, so that finding none below shows that entering the disabled
    // reset started nothing.
    LookRows::leave(reset, *pane);
    const LookChoice after = LookRows::reset(context());
    EXPECT_FALSE(after.enabled);
    LookRows::enter(after, *pane);
    EXPECT_EQ(pane->trying(), std::nullopt);
}

} // namespace

/*
 * Checks how the pill's size and the values derived for drawing follow from phase, look, voice
 * level and time. PillMetrics works out a target from these, and PillSprings holds the moving
 * width, height, presence and face level that step toward their targets. The springs belong to the
 * caller and carry value, velocity and last time from call to call, so they move only while time
 * rises. A test that changes the phase of a built pill has to set input.phase and call
 * phaseChanged as well, because input and presentation each keep a phase.
 */
#include "Pill/PillSprings.h"

#include <gtest/gtest.h>

namespace {

using Phase = AppState::Phase;

// One pill view: what it shows, how it looks and the state it keeps.
struct Pill {
    PillInput input;
    PillLook look;
    PillPresentation presentation;
    // Measured size of the words. While it is unset, text mode uses 140 by 40.
    QSizeF content;
    // Tests set this to get a target in a single call instead of stepping the springs frame by
    // frame.
    std::optional<double> frozenAt;

    Pill(Phase phase, double level = 0) {
        input.phase = phase;
        input.level = level;
        input.presented = true;
        // Fixed here so that the expected sizes do not hang on the look's default shape.
        look.faceShape = FaceShape::pill;
        // Runs last because it reads the finished input.
        presentation.appear(input);
    }
    // Assembled from the fields as they are now, so tests call it again after changing one.
    PillMetrics metrics() const { return {input, look, presentation, content, frozenAt}; }
};

// Factors such as 20 / 11 have no exact binary form, so sizes are compared with a small tolerance.
void expectSize(QSizeF actual, QSizeF expected, const std::string& name) {
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << name;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << name;
}

} // namespace

TEST(PillSizingTest, TargetSizeFollowsThePhaseTheShapeAndTheLevel) {
    // setUp runs after the pill has been built from phase and level, so it can adjust the look and
    // the measured content but comes too late for appear.
    struct Case {
        std::string name;
        std::function<void(Pill&)> setUp;
        Phase phase;
        double level;
        QSizeF target;
    };
    const auto none = [](Pill&) {
    };
    const auto tavrin = [](Pill& p) {
        p.look.faceShape = FaceShape::tavrin;
    };
    // A plain listening pill is 58 + 40 * level wide and 26 + 4 * level high, so 0.5 gives 78 by
    // 28; levels above 1 are capped. The marshmallow starts at 40 by 42 and gets wider and flatter
    // with the voice: 40 * 1.17 = 46.8 by 42 * 0.88 = 36.96. Measured words gain 14 * level in
    // width, 120 + 7 = 127. The size factor scales the shapes but not the words, so large text
    // stays at 140 by 40.
    const std::vector<Case> cases{
        {"plain pill listening at half level", none, Phase::listening, 0.5, {78, 28}},
        {"plain pill listening loud", none, Phase::listening, 1, {98, 30}},
        {"a level above one counts as one", none, Phase::listening, 1.7, {98, 30}},
        {"large listening quietly",
         [](Pill& p) { p.look.size = PillSize::large; },
         Phase::listening,
         0,
         {69.6, 31.2}},
        {"face pill listening quietly",
         [](Pill& p) { p.look.effects = {PillEffect::face}; },
         Phase::listening,
         0,
         {34 * 20.0 / 11, 34}},
        {"marshmallow listening loud", tavrin, Phase::listening, 1, {46.8, 36.96}},
        {"marshmallow transcribing", tavrin, Phase::transcribing, 1, {40, 42}},
        {"small marshmallow resting",
         [](Pill& p) {
             p.look.faceShape = FaceShape::tavrin;
             p.look.size = PillSize::small;
         },
         Phase::copied,
         0,
         {34, 35.7}},
        {"text before it was measured",
         [](Pill& p) {
             p.look.showsText = true;
             p.look.size = PillSize::large;
         },
         Phase::copied,
         0,
         {140, 40}},
        {"measured text widens with the voice",
         [](Pill& p) {
             p.look.showsText = true;
             p.content = {120, 30};
         },
         Phase::listening,
         0.5,
         {127, 30}},
        {"paused shows words on a quiet look", none, Phase::paused, 0, {140, 40}},
        {"circle shape resting",
         [](Pill& p) { p.look.faceShape = FaceShape::circle; },
         Phase::transcribing,
         0,
         {36, 36}},
        {"pixels resting",
         [](Pill& p) { p.look.effects = {PillEffect::pixels}; },
         Phase::transcribing,
         0,
         {36, 36}},
        {"plain pill thinking", none, Phase::transcribing, 0, {36 * 20.0 / 11, 36}},
        {"small plain pill thinking",
         [](Pill& p) { p.look.size = PillSize::small; },
         Phase::loading,
         0,
         {36 * 20.0 / 11 * 0.85, 30.6}},
        {"plain pill copied", none, Phase::copied, 0, {36, 36}},
    };
    for (const auto& c : cases) {
        Pill pill(c.phase, c.level);
        c.setUp(pill);
        // No row calls phaseChanged, so no hold can be running at time 100.
        expectSize(pill.metrics().targetSize(100), c.target, c.name);
    }
}

TEST(PillSizingTest, DuringTheHoldThePillKeepsTheQuietListeningShape) {
    Pill pill(Phase::listening, 1);
    pill.input.phase = Phase::transcribing;
    pill.presentation.phaseChanged(Phase::transcribing, 10, false);
    // The change at 10 puts the morph at 10.18. Until then the level of 1 is ignored, and the
    // width is the quiet 58 instead of 98.
    expectSize(pill.metrics().targetSize(10.1), {58, 26}, "held");
    // 10.2 lies past the hold, so the thinking shape applies: 36 high and about 65.5 wide.
    expectSize(pill.metrics().targetSize(10.2), {36 * 20.0 / 11, 36}, "after the hold");
}

TEST(SpringValueTest, StepsBySemiImplicitEulerInQuarterFrameSubsteps) {
    SpringValue spring(0);
    EXPECT_EQ(spring.step(1, 100, 10, 5), 0); // the first call only starts the clock
    EXPECT_EQ(spring.last, 5.0);
    // One substep of 1/240. The pull is 100 * (1 - 0) = 100, so the velocity becomes 100 / 240 =
    // 0.4166667. The value then moves with this new velocity, by 0.4166667 / 240 = 0.0017361; with
    // the old velocity it would still be 0.
    spring.step(1, 100, 10, 5 + 1.0 / 240);
    EXPECT_NEAR(spring.velocity, 0.4166667, 1e-6);
    EXPECT_NEAR(spring.value, 0.0017361, 1e-6);
    // Now damping takes part: 100 * (1 - 0.0017361) - 10 * 0.4166667 = 95.6597, and a 240th of
    // that adds 0.3985822 to the velocity.
    spring.step(1, 100, 10, 5 + 2.0 / 240);
    EXPECT_NEAR(spring.velocity, 0.8152488, 1e-6);
    EXPECT_NEAR(spring.value, 0.0051330, 1e-6);
}

TEST(SpringValueTest, GapsAreBoundedAndBackwardTimeDoesNothing) {
    // Starts the clock at 0 and makes one step over the gap, so the returned spring reveals how
    // much time the step really used.
    auto stepped = [](double gap) {
        SpringValue spring(0);
        spring.step(1, 230, 15, 0);
        spring.step(1, 230, 15, gap);
        return spring;
    };
    // asIf is the gap that has to leave the spring in the same state as gap does.
    struct Case {
        double gap;
        double asIf;
    };
    // Gaps of 0.1 and 0.25 are cut to 0.05, while 0.3 and 2 count as one frame of 1/60, so a
    // spring does not leap after a long pause. The gap of 0.02 is used in full.
    for (const Case& c : std::vector<Case>{
             {2, 1.0 / 60}, {0.3, 1.0 / 60}, {0.1, 0.05}, {0.25, 0.05}, {0.02, 0.02}}) {
        // Exact equality can be asked for because both springs have to run through the same
        // substeps.
        EXPECT_EQ(stepped(c.gap).value, stepped(c.asIf).value) << c.gap;
        EXPECT_EQ(stepped(c.gap).velocity, stepped(c.asIf).velocity) << c.gap;
    }
    // Without this, the comparisons above would also pass for springs that do not move at all.
    EXPECT_GT(stepped(1.0 / 60).value, 0);

    SpringValue spring(0);
    spring.step(1, 100, 10, 1);
    spring.step(1, 100, 10, 1.01);
    const double value = spring.value;
    // The same time again is a gap of zero, so nothing may move.
    spring.step(1, 100, 10, 1.01);
    EXPECT_EQ(spring.value, value);
    // Going back in time leaves the value alone but still sets last to 0.5, so the next step is
    // measured from the new clock.
    spring.step(1, 100, 10, 0.5);
    EXPECT_EQ(spring.value, value);
    EXPECT_EQ(spring.last, 0.5);
}

TEST(SpringValueTest, SettlesOnItsTarget) {
    SpringValue spring(36);
    // Frame 0 starts the clock, and the other 240 frames cover 4 seconds. Damping 22 is a little
    // below the critical 2 * sqrt(170), about 26.1, so the spring overshoots slightly before it
    // settles.
    for (int frame = 0; frame <= 240; ++frame)
        spring.step(98, 170, 22, frame / 60.0);
    EXPECT_NEAR(spring.value, 98, 0.01);
}

TEST(PillSizingTest, AHiddenPillShrinksToASmallRoundShape) {
    Pill pill(Phase::listening, 1);
    pill.input.presented = false;
    pill.frozenAt = 0;
    PillSprings springs;
    // The full voice level must not widen a hidden pill.
    expectSize(pill.metrics().pillSize(springs, 1), {26, 26}, "plain");
    pill.look.faceShape = FaceShape::tavrin;
    // The hidden marshmallow is 26 high too but keeps the 40 to 42 ratio of its resting body,
    // which makes it about 24.8 wide.
    expectSize(pill.metrics().pillSize(springs, 2), {26 * 40.0 / 42, 26}, "marshmallow");
}

TEST(PillSizingTest, APillThatIsJustAppearingStartsAtItsTarget) {
    Pill pill(Phase::listening, 0.5);
    PillSprings springs;
    // Starts both clocks, so that the call below could be an ordinary gradual step. It has to
    // return the full target all the same, because appear has not risen yet.
    springs.width.step(36, 1, 1, 0);
    springs.height.step(36, 1, 1, 0);
    expectSize(pill.metrics().pillSize(springs, 0.016), {78, 28}, "appearing");

    // Once shown, a new target is approached, not jumped to.
    springs.appear.value = 1;
    // Raises the target width from 78 to 98; the next step of 0.016 must land strictly between the
    // two.
    pill.input.level = 1;
    const QSizeF moving = pill.metrics().pillSize(springs, 0.032);
    EXPECT_GT(moving.width(), 78);
    EXPECT_LT(moving.width(), 98);
}

TEST(PillSizingTest, CompactListeningShapesWidenTheirOwnWay) {
    struct Case {
        std::string name;
        FaceShape shape;
        PillEffects effects;
        std::optional<PillFinish> finish;
        bool latched;
        double level;
        QSizeF size;
    };
    // Twice the distance to a corner 9.872 away in both directions, plus 1: about 28.92, the
    // diameter of a circle around the cells with a little margin.
    const double glassCells = 2 * std::hypot(9.872, 9.872) + 1;
    // The solid finish has the smaller reach of 6.756, which gives about 20.11.
    const double solidCells = 2 * std::hypot(6.756, 6.756) + 1;
    // On glass pixels the full voice adds 0.85 * 30 = 25.5 to the width and 0.6 * 30 = 18 to the
    // height. Hands-free raises the base above the cells alone, to 6.2 * 4.6 = 28.52 for solid and
    // 6.2 * 6.6 = 40.92 for glass, and the voice comes on top of that. The circle uses the loud
    // listening height, 26 + 4 = 30, for both sides.
    const std::vector<Case> cases{
        {"circle stays round", FaceShape::circle, {}, std::nullopt, false, 1, {30, 30}},
        {"glass pixels quiet",
         FaceShape::pill,
         {PillEffect::pixels},
         std::nullopt,
         false,
         0,
         {glassCells, glassCells}},
        {"glass pixels loud",
         FaceShape::pill,
         {PillEffect::pixels},
         std::nullopt,
         false,
         1,
         {glassCells + 0.85 * 30, glassCells + 0.6 * 30}},
        {"solid pixels hands-free keep room for the mark",
         FaceShape::tavrin,
         {PillEffect::pixels},
         PillFinish::solid,
         true,
         0,
         {6.2 * 4.6, 6.2 * 4.6}},
        {"solid pixels quiet",
         FaceShape::pill,
         {PillEffect::pixels},
         PillFinish::solid,
         false,
         0,
         {solidCells, solidCells}},
        {"glass pixels hands-free and loud",
         FaceShape::pill,
         {PillEffect::pixels},
         std::nullopt,
         true,
         1,
         {6.2 * 6.6 + 0.85 * 30, 6.2 * 6.6 + 0.6 * 30}},
    };
    for (const auto& c : cases) {
        Pill pill(Phase::listening, c.level);
        pill.look.faceShape = c.shape;
        pill.look.effects = c.effects;
        pill.look.finish = c.finish;
        pill.look.color = PillColor::mint;
        // In this table a missing finish stands for glass, so the empty value assigned above is
        // replaced.
        if (!c.finish)
            pill.look.finish = PillFinish::glass;
        pill.input.latched = c.latched;
        pill.frozenAt = 0;
        PillSprings springs;
        expectSize(pill.metrics().pillSize(springs, 1), c.size, c.name);
    }

    // Held before the morph, the voice no longer widens the cells.
    Pill held(Phase::listening, 1);
    held.look.effects = {PillEffect::pixels};
    held.look.finish = PillFinish::glass;
    held.input.phase = Phase::transcribing;
    // The morph is due at 0.9 + 0.18 = 1.08, so time 1 below is still inside the hold.
    held.presentation.phaseChanged(Phase::transcribing, 0.9, false);
    held.frozenAt = 0;
    PillSprings springs;
    expectSize(held.metrics().pillSize(springs, 1), {glassCells, glassCells}, "held");
}

TEST(PillSizingTest, AppearAndFaceLevelMoveTowardTheirTargets) {
    Pill pill(Phase::unlocked);
    PillSprings springs;
    // Both springs run on the same frame times for 3 seconds, long enough to settle within 1e-3.
    for (int frame = 0; frame <= 180; ++frame) {
        pill.metrics().stepAppear(springs, frame / 60.0);
        pill.metrics().stepFaceLevel(springs, frame / 60.0);
    }
    EXPECT_NEAR(springs.appear.value, 1, 1e-3);
    // An unlocked pill aims at a fixed face level of 0.6, although its voice level is 0.
    EXPECT_NEAR(springs.faceLevel.value, 0.6, 1e-3);

    // A second pill takes over the same springs. The frames go on from 181 so that time keeps
    // rising, and the level of 1.5 counts as 1.
    Pill listening(Phase::listening, 1.5);
    for (int frame = 181; frame <= 360; ++frame)
        listening.metrics().stepFaceLevel(springs, frame / 60.0);
    EXPECT_NEAR(springs.faceLevel.value, 1, 1e-3);

    listening.input.presented = false;
    listening.frozenAt = 3;
    // With frozenAt set, the presence drops from nearly 1 to 0 in one call and loses its velocity,
    // where an ordinary step would let it fade.
    EXPECT_EQ(listening.metrics().stepAppear(springs, 7), 0);
    EXPECT_EQ(springs.appear.velocity, 0);
}

TEST(PillSizingTest, MorphProgressRunsLongerWhenAnEffectFillsThePill) {
    struct Case {
        std::string name;
        PillEffects effects;
        bool showsText;
        FaceShape shape;
        double progress;
    };
    // The morph starts at 10.18, so 10.48 is 0.3 into it. The normal length of 0.6 gives 0.5, and
    // the long one of 0.9 gives a third. A face beside words on the plain pill keeps the normal
    // length, while a face on the circle takes the long one even with showsText set.
    const std::vector<Case> cases{
        {"plain", {}, false, FaceShape::pill, 0.5},
        {"ringless", {PillEffect::gradient}, false, FaceShape::pill, 0.3 / 0.9},
        {"face filling the pill", {PillEffect::face}, false, FaceShape::pill, 0.3 / 0.9},
        {"face beside the text", {PillEffect::face}, true, FaceShape::pill, 0.5},
        {"face in the circle is ringless", {PillEffect::face}, true, FaceShape::circle, 0.3 / 0.9},
    };
    for (const auto& c : cases) {
        Pill pill(Phase::listening);
        pill.look.effects = c.effects;
        pill.look.showsText = c.showsText;
        pill.look.faceShape = c.shape;
        pill.presentation.phaseChanged(Phase::transcribing, 10, false);
        EXPECT_NEAR(pill.metrics().morphProgress(10.48), c.progress, 1e-9) << c.name;
        // Times before the start give 0 and times long after it give 1, so the progress is clamped
        // at both ends.
        EXPECT_EQ(pill.metrics().morphProgress(9), 0) << c.name;
        EXPECT_EQ(pill.metrics().morphProgress(20), 1) << c.name;
    }
    Pill failed(Phase::failed);
    // Without a morph start there is nothing left to run, and the progress counts as complete.
    EXPECT_EQ(failed.metrics().morphProgress(0), 1);
}

TEST(PillDerivedValuesTest, TheMarshmallowBodyDecidesFlavourInkAndDotsPlace) {
    // body tells whether the marshmallow body is in use; the later columns depend on it. orbOffset
    // is measured from the centre of the pill.
    struct Case {
        std::string name;
        FaceShape shape;
        std::optional<PillFinish> finish;
        PillColor color;
        bool toasted;
        PillSize size;
        bool body;
        MarshmallowFlavor flavor;
        bool flat;
        bool cooked;
        bool darkInk;
        double orbSize;
        QPointF orbOffset;
    };
    // The medium body is 42 high, so the orb measures 0.76 * 42 - 3 = 28.92 and sits 0.24 * 42 +
    // 0.45 * 0.76 * 42 - 0.5 * 42 = 3.444 below the centre. The small body uses the same sums with
    // 35.7 and 3 * 0.85 = 2.55. Glass and galaxy bodies stay classic without dark ink, whereas
    // solid mint picks its own flavour and is flat. The plain pill and the circle have no body, so
    // their orb is 26 times the size factor and centred.
    const std::vector<Case> cases{
        {"solid mint body",
         FaceShape::tavrin,
         PillFinish::solid,
         PillColor::mint,
         false,
         PillSize::medium,
         true,
         MarshmallowFlavor::mint,
         true,
         false,
         true,
         28.92,
         {0, 3.444}},
        {"marshmallow glass",
         FaceShape::tavrin,
         PillFinish::marshmallow,
         PillColor::glass,
         false,
         PillSize::medium,
         true,
         MarshmallowFlavor::white,
         false,
         false,
         true,
         28.92,
         {0, 3.444}},
        {"toasted marshmallow",
         FaceShape::tavrin,
         PillFinish::marshmallow,
         PillColor::off,
         true,
         PillSize::medium,
         true,
         MarshmallowFlavor::toasted,
         false,
         true,
         true,
         28.92,
         {0, 3.444}},
        {"glass body",
         FaceShape::tavrin,
         PillFinish::glass,
         PillColor::mint,
         false,
         PillSize::medium,
         true,
         MarshmallowFlavor::classic,
         false,
         false,
         false,
         28.92,
         {0, 3.444}},
        {"galaxy body",
         FaceShape::tavrin,
         PillFinish::solid,
         PillColor::galaxy,
         false,
         PillSize::medium,
         true,
         MarshmallowFlavor::classic,
         false,
         false,
         false,
         28.92,
         {0, 3.444}},
        {"small body",
         FaceShape::tavrin,
         PillFinish::solid,
         PillColor::off,
         false,
         PillSize::small,
         true,
         MarshmallowFlavor::white,
         true,
         false,
         true,
         0.76 * 35.7 - 2.55,
         {0, 0.24 * 35.7 + 0.45 * 0.76 * 35.7 - 0.5 * 35.7}},
        {"plain pill solid mint",
         FaceShape::pill,
         PillFinish::solid,
         PillColor::mint,
         false,
         PillSize::medium,
         false,
         MarshmallowFlavor::classic,
         false,
         false,
         false,
         26,
         {0, 0}},
        {"large circle",
         FaceShape::circle,
         std::nullopt,
         PillColor::sky,
         false,
         PillSize::large,
         false,
         MarshmallowFlavor::classic,
         false,
         false,
         false,
         31.2,
         {0, 0}},
    };
    for (const auto& c : cases) {
        // toastedShips is static and shared between tests, so every row sets it, and it is
        // switched off again after the loop.
        MarshmallowFlavors::toastedShips = c.toasted;
        Pill pill(Phase::transcribing);
        pill.look.faceShape = c.shape;
        pill.look.finish = c.finish;
        pill.look.color = c.color;
        pill.look.size = c.size;
        pill.look.marshmallow = c.toasted ? MarshmallowFlavor::toasted : MarshmallowFlavor::white;
        const PillMetrics m = pill.metrics();
        EXPECT_EQ(m.tavrin().has_value(), c.body) << c.name;
        EXPECT_EQ(m.flavor(), c.flavor) << c.name;
        EXPECT_EQ(m.flat(), c.flat) << c.name;
        EXPECT_EQ(m.cooked(), c.cooked) << c.name;
        EXPECT_EQ(m.darkInk(), c.darkInk) << c.name;
        EXPECT_NEAR(m.orbSize(), c.orbSize, 1e-9) << c.name;
        EXPECT_NEAR(m.orbOffset(50).x(), c.orbOffset.x(), 1e-9) << c.name;
        EXPECT_NEAR(m.orbOffset(50).y(), c.orbOffset.y(), 1e-9) << c.name;
        EXPECT_EQ(m.outline(CornerStyle::continuous).tavrin.has_value(), c.body) << c.name;
        EXPECT_EQ(m.tavrinRest().has_value(), c.body) << c.name;
    }
    MarshmallowFlavors::toastedShips = false;
}

TEST(PillDerivedValuesTest, InkIsDarkBrownOnToastAndDarkGreyOnOtherLightBodies) {
    MarshmallowFlavors::toastedShips = true;
    Pill pill(Phase::copied);
    pill.look.faceShape = FaceShape::tavrin;
    pill.look.finish = PillFinish::marshmallow;
    pill.look.marshmallow = MarshmallowFlavor::toasted;
    EXPECT_EQ(pill.metrics().inkColor(), QColor::fromRgbF(0.27f, 0.15f, 0.07f));
    // The look still asks for toasted, but with the switch off that flavour is not used, and the
    // ink returns to the dark grey of other light bodies.
    MarshmallowFlavors::toastedShips = false;
    EXPECT_EQ(pill.metrics().inkColor(), QColor::fromRgbF(0.17f, 0.15f, 0.16f));
}

TEST(PillDerivedValuesTest, TextModeMovesTheDotsAndSlotsTheEffects) {
    Pill pill(Phase::transcribing);
    pill.look.showsText = true;
    pill.look.faceShape = FaceShape::tavrin;
    pill.look.effects = {PillEffect::face, PillEffect::comet, PillEffect::equalizer};
    pill.content = {100, 30};
    const PillMetrics m = pill.metrics();
    EXPECT_FALSE(m.tavrin()); // words need the plain pill
    EXPECT_EQ(m.orbSize(), 30);
    // The dots sit at the left end: half of the width 100 back from the centre, 7 in from the edge
    // and half of their own 30 further, which makes -28.
    EXPECT_NEAR(m.orbOffset(0).x(), 7 - 50 + 15, 1e-9);
    // Comet drops out because it is not an effect that takes a slot beside the words.
    EXPECT_EQ(m.slottedEffects(), (PillEffects{PillEffect::face, PillEffect::equalizer}));
    pill.look.showsText = false;
    // Without words there is no slot, even though the look still carries the same three effects.
    EXPECT_TRUE(pill.metrics().slottedEffects().empty());
}

TEST(PillDerivedValuesTest, RinglessPixelsOnlyAndBend) {
    struct Case {
        std::string name;
        FaceShape shape;
        PillEffects effects;
        Phase phase;
        bool ringless;
        bool pixelsOnly;
        std::optional<double> bend;
    };
    // The effect and the shape decide together whether the ring goes: a face gives it up on the
    // circle but not on the pill. pixelsOnly depends on the phase too, holding for listening and
    // transcribing here but not for copied. Of the 60 and 40 passed to faceBend, the circle yields
    // half of 40 and the marshmallow half of 60; the other rows have no bend.
    const std::vector<Case> cases{
        {"face on the pill keeps the ring",
         FaceShape::pill,
         {PillEffect::face},
         Phase::listening,
         false,
         false,
         std::nullopt},
        {"face on the circle",
         FaceShape::circle,
         {PillEffect::face},
         Phase::listening,
         true,
         false,
         20},
        {"pixels listening",
         FaceShape::pill,
         {PillEffect::pixels},
         Phase::listening,
         true,
         true,
         std::nullopt},
        {"pixels copied",
         FaceShape::pill,
         {PillEffect::pixels},
         Phase::copied,
         true,
         false,
         std::nullopt},
        {"equalizer",
         FaceShape::pill,
         {PillEffect::equalizer},
         Phase::transcribing,
         true,
         false,
         std::nullopt},
        {"comet and core",
         FaceShape::pill,
         {PillEffect::comet, PillEffect::core},
         Phase::listening,
         false,
         false,
         std::nullopt},
        {"marshmallow", FaceShape::tavrin, {}, Phase::listening, false, false, 30},
        {"pixels on the tavrin shape",
         FaceShape::tavrin,
         {PillEffect::pixels},
         Phase::transcribing,
         true,
         true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        Pill pill(c.phase);
        pill.look.faceShape = c.shape;
        pill.look.effects = c.effects;
        const PillMetrics m = pill.metrics();
        EXPECT_EQ(m.ringless(), c.ringless) << c.name;
        EXPECT_EQ(m.pixelsOnly(0), c.pixelsOnly) << c.name;
        EXPECT_EQ(m.faceBend(60, 40), c.bend) << c.name;
    }
}

TEST(PillDerivedValuesTest, SizeFactors) {
    // These factors stand behind the scaled sizes in the tables above, such as the large orb of 26
    // * 1.2 = 31.2.
    EXPECT_EQ(sizeFactor(PillSize::small), 0.85);
    EXPECT_EQ(sizeFactor(PillSize::medium), 1.0);
    EXPECT_EQ(sizeFactor(PillSize::large), 1.2);
}

TEST(PillSizingTest, EachSituationMovesTheSizeWithItsOwnSpring) {
    // The stiffness and damping go to separate springs that play out the expected motion.
    struct Case {
        std::string name;
        std::function<void(Pill&)> setUp;
        QSizeF target;
        double stiffness;
        double damping;
    };
    const auto none = [](Pill&) {
    };
    // Critical damping is 2 * sqrt(stiffness). The plain pill has 22 of about 26.1, the
    // marshmallow 15 of 30.3, thinking 19 of 35.8 and hiding 38 of 41. The marshmallow and the
    // thinking shape therefore bounce visibly, while hiding hardly overshoots. The held pill keeps
    // the plain listening spring.
    const std::vector<Case> cases{
        {"listening plain pill", none, {78, 28}, 170, 22},
        {"listening marshmallow",
         [](Pill& p) { p.look.faceShape = FaceShape::tavrin; },
         {40 * 1.085, 42 * 0.94},
         230,
         15},
        {"held before the morph",
         [](Pill& p) {
             p.input.phase = Phase::transcribing;
             p.presentation.phaseChanged(Phase::transcribing, 1, false);
         },
         {58, 26},
         170,
         22},
        {"thinking after the morph",
         [](Pill& p) {
             p.input.phase = Phase::transcribing;
             p.presentation.phaseChanged(Phase::transcribing, 0, false);
         },
         {36 * 20.0 / 11, 36},
         320,
         19},
        {"hiding", [](Pill& p) { p.input.presented = false; }, {26, 26}, 420, 38},
    };
    // Chosen to fall between the two morph starts in the table: a change at 1 is held until 1.18,
    // while one at 0 has been morphing since 0.18.
    constexpr double t = 1.1;
    for (const auto& c : cases) {
        Pill pill(Phase::listening, 0.5);
        c.setUp(pill);
        PillSprings springs;
        springs.appear.value = 1; // shown, so nothing snaps
        springs.width = SpringValue(50);
        springs.height = SpringValue(20);
        // One frame of 1/60 before t, so that the call makes a real step and the limits on long
        // gaps stay out of play.
        springs.width.last = springs.height.last = t - 1.0 / 60;
        // The copies are taken before pillSize advances the originals. Stepping them by hand with
        // the row's constants gives the size to expect.
        SpringValue width = springs.width, height = springs.height;
        width.step(c.target.width(), c.stiffness, c.damping, t);
        height.step(c.target.height(), c.stiffness, c.damping, t);
        const QSizeF drawn = pill.metrics().pillSize(springs, t);
        EXPECT_DOUBLE_EQ(drawn.width(), width.value) << c.name;
        EXPECT_DOUBLE_EQ(drawn.height(), height.value) << c.name;
    }
}

TEST(PillSizingTest, PresenceAndFaceLevelStepWithTheirOwnSprings) {
    // The member pointer names the spring under test, so that one loop can serve both presence and
    // face level.
    struct Case {
        std::string name;
        Phase phase;
        bool presented;
        SpringValue PillSprings::*spring;
        double target;
        double stiffness;
        double damping;
    };
    // Leaving uses a stiffer and more strongly damped spring than arriving. The face level aims at
    // the voice, 0.8, while listening, at a fixed 0.6 when unlocked and at 0 while thinking.
    const std::vector<Case> cases{
        {"appearing", Phase::listening, true, &PillSprings::appear, 1, 230, 24},
        {"disappearing", Phase::listening, false, &PillSprings::appear, 0, 300, 32},
        {"face listening", Phase::listening, true, &PillSprings::faceLevel, 0.8, 55, 15},
        {"face unlocked", Phase::unlocked, true, &PillSprings::faceLevel, 0.6, 55, 15},
        {"face thinking", Phase::transcribing, true, &PillSprings::faceLevel, 0, 55, 15},
    };
    for (const auto& c : cases) {
        Pill pill(c.phase, 0.8);
        pill.input.presented = c.presented;
        // The spring is put in mid-motion, with a velocity of its own, so that a wrong damping
        // value shows up after a single step.
        PillSprings springs;
        (springs.*c.spring) = SpringValue(0.5);
        (springs.*c.spring).velocity = 0.3;
        (springs.*c.spring).last = 2;
        SpringValue expected = springs.*c.spring;
        // 2.02 is 0.02 after the last time, short enough for the gap to be used in full.
        expected.step(c.target, c.stiffness, c.damping, 2.02);
        const PillMetrics m = pill.metrics();
        // The member pointer also picks the method, because stepAppear and stepFaceLevel advance
        // different springs.
        const double stepped = c.spring == &PillSprings::appear ? m.stepAppear(springs, 2.02)
                                                                : m.stepFaceLevel(springs, 2.02);
        EXPECT_DOUBLE_EQ(stepped, expected.value) << c.name;
        EXPECT_DOUBLE_EQ((springs.*c.spring).velocity, expected.velocity) << c.name;
    }
}

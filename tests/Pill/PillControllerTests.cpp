/*
 * Drives a PillController through simulated screens, overlay panels and a clock moved by hand, and
 * checks what reaches the panel: its place, visibility, mouse handling, label and frames. Tests
 * change the state or preferences, call show or hide, then move the clock, because the end of a
 * hide, the Space check and later frames come on later turns. A hide takes 0.4 s to order the
 * panel out, and a show or hide within that time replaces it. The tables run one test body over
 * many cases; the geometry tests check free functions without a controller.
 */
#include "CaseNames.h"
#include "Install.h"
#include "Model/Preferences.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillController.h"
#include "Pill/PillPanelPainter.h"
#include "Pill/PillPanelView.h"
#include "Pill/PillView.h"
#include "PillControllerFixture.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimScreens.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Platform::Rect;

class PillControllerTest : public PillControllerFixture {};

TEST_F(PillControllerTest, ANewPanelIsHiddenClickThroughAndOnEverySpace) {
    EXPECT_EQ(overlays->made.size(), 1u);
    EXPECT_FALSE(panel().visible);
    EXPECT_TRUE(panel().ignoresMouse);
    EXPECT_EQ(panel().behavior, 337);
    EXPECT_EQ(panel().rect, (Rect{0, 0, 420, 100}));
    EXPECT_FALSE(hud->presence().presented());
    EXPECT_FALSE(clock->hasPendingWork());
}

// Each case: calls at absolute clock times, then whether the panel is on screen at given times.
struct GenerationCase {
    const char* name;
    // Divides the delay: at 0.5 the 0.4 s hide takes 0.8 s, so a hide at 1 ends at 1.8.
    double timeScale;
    std::vector<std::pair<double, bool>> calls; // time, true for show and false for hide
    // Pairs of a time and the expected visibility; the close ones sit 0.01 s either side of the
    // moment the panel goes.
    std::vector<std::pair<double, bool>> onScreen;
    // Counts orderings out, not changes of visibility, so hiding a panel that was never shown
    // still gives 1.
    int orderOuts;
    bool presentedAtEnd;
};

void PrintTo(const GenerationCase& c, std::ostream* out) {
    *out << c.name;
}

class HUDGenerations : public PillControllerTest,
                       public ::testing::WithParamInterface<GenerationCase> {};

TEST_P(HUDGenerations, OnlyTheLatestShowOrHideDecides) {
    const auto& c = GetParam();
    OrbClock::setTimeScale(c.timeScale);
    // Calls and checks share one timeline, and each check is stored as an event so that it runs at
    // its own time.
    std::vector<std::pair<double, std::function<void()>>> events;
    for (const auto& [at, show] : c.calls)
        events.push_back({at, [this, show] {
                              show ? hud->show() : hud->hide();
                          }});
    for (const auto& [at, visible] : c.onScreen)
        events.push_back({at, [this, at, visible] {
                              EXPECT_EQ(panel().visible, visible) << "at " << at << " s";
                          }});
    // The sort must be stable: calls were added first, so at equal times they run before the
    // checks, and a show and a hide both at 0 keep their order. In the first case the check at 1.0
    // therefore sees a panel already told to hide but still on screen.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, event] : events) {
        runTo(at);
        event();
    }
    // Long past the last event, which is at 5, so an overridden hide that still ordered the panel
    // out would have been counted by now.
    runTo(20);
    EXPECT_EQ(panel().outs, c.orderOuts);
    EXPECT_EQ(hud->presence().presented(), c.presentedAtEnd);
    EXPECT_EQ(panel().visible, c.presentedAtEnd);
}

// The times follow from the 0.4 s delay. A show at 1.2 cancels the hide due at 1.4, and a second
// hide at 1.3 moves the end from 1.4 to 1.7 without a second ordering out.
INSTANTIATE_TEST_SUITE_P(
    Table, HUDGenerations,
    ::testing::Values(GenerationCase{"hideOrdersOutAfterTheAnimation",
                                     1,
                                     {{0, true}, {1, false}},
                                     {{1.0, true}, {1.39, true}, {1.41, false}},
                                     1,
                                     false},
                      GenerationCase{"showDuringTheHideKeepsThePanel",
                                     1,
                                     {{0, true}, {1, false}, {1.2, true}},
                                     {{1.39, true}, {1.41, true}, {5, true}},
                                     0,
                                     true},
                      GenerationCase{"hideTwiceOrdersOutOnceAfterTheSecond",
                                     1,
                                     {{0, true}, {1, false}, {1.3, false}},
                                     {{1.41, true}, {1.69, true}, {1.71, false}},
                                     1,
                                     false},
                      GenerationCase{"hideDuringTheShowWins",
                                     1,
                                     {{0, true}, {0, false}},
                                     {{0.39, true}, {0.41, false}},
                                     1,
                                     false},
                      GenerationCase{"halfTimeScaleWaitsTwiceAsLong",
                                     0.5,
                                     {{0, true}, {1, false}},
                                     {{1.79, true}, {1.81, false}},
                                     1,
                                     false},
                      GenerationCase{"hideOfAHiddenPanelOrdersOutAgain",
                                     1,
                                     {{0, false}},
                                     {{0.39, false}, {0.41, false}},
                                     1,
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PillControllerTest, ShowPlacesThePanelAtTheBottomCentreOfTheActiveScreen) {
    screens->displays = {{1, {0, 0, 1440, 900}, {0, 25, 1440, 850}},
                         {2, {1440, 0, 1000, 800}, {1440, 0, 1000, 780}}};
    // The mouse picks the screen: 2000 lies on the second display, which spans 1440 to 2440.
    screens->mouse = {2000, 400};
    hud->show();
    EXPECT_EQ(panel().rect, (Rect{1440 + 500 - 210, -2, 420, 100}));
    screens->mouse = {100, 100};
    // A show while already on screen places the panel again, on the display the mouse has moved
    // to.
    hud->show();
    EXPECT_EQ(panel().rect, (Rect{510, 23, 420, 100}));
    // The text is measured from the top: 900 - 23 - 100 = 777.
    EXPECT_EQ(hud->captureRect(), "510,777,420,100");
}

TEST_F(PillControllerTest, WithoutAScreenThePanelKeepsItsPlace) {
    hud->show();
    const Rect placed = panel().rect;
    screens->displays.clear();
    screens->mainId.reset();
    // The hide and a full second let the panel go out, so the next show starts from a hidden panel
    // with no display to go by.
    hud->hide();
    runTo(1);
    hud->show();
    EXPECT_EQ(panel().rect, placed);
    EXPECT_TRUE(panel().visible);
    // The panel still sits at y -2, so the top edge comes out as 0 + 2 - 100 = -98.
    EXPECT_EQ(hud->captureRect(), "510,-98,420,100") << "no screen gives a height of 0";
}

struct CaptureCase {
    Rect frame;
    double screenHeight;
    const char* text;
};

TEST(HUDCaptureRect, TopLeftIntegersOfTheFrame) {
    // Each number is cut towards zero, after the subtraction: 900 - 20.2 - 100 is 779.8 and gives
    // 779, and -10.7 gives -10 where rounding down would give -11. A height of 0 is accepted and
    // gives a negative top.
    const CaptureCase cases[] = {
        {{100, 20, 420, 100}, 900, "100,780,420,100"},
        {{10.7, 20.2, 420, 100}, 900, "10,779,420,100"},
        {{-10.7, 0, 420, 100}, 900, "-10,800,420,100"},
        {{0, 0, 420.9, 100.5}, 1000, "0,899,420,100"},
        {{5, 5, 420, 100}, 0, "5,-105,420,100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captureRectText(c.frame, c.screenHeight), c.text);
}

TEST(HUDFrame, TwoPointsBelowTheVisibleFrameAndCentred) {
    // x is the middle of the visible frame less half the panel's width, 0 + 720 - 210 = 510, and y
    // is 25 - 2 = 23. The second case holds the same sum for a screen left of the origin: -800 +
    // 400 - 210 = -610.
    EXPECT_EQ(hudFrame({0, 25, 1440, 850}), (Rect{510, 23, 420, 100}));
    EXPECT_EQ(hudFrame({-800, 0, 800, 600}), (Rect{-610, -2, 420, 100}));
}

// How many orderings land off the active Space, and what the recovery then does.
struct SpaceCase {
    int misplacedFronts;
    QStringList logged;
    size_t panelsMade;
    // Values set on the first panel, in order; the 0 and 337 after the first entry come from
    // joining the Space again.
    std::vector<int> firstPanelBehaviors;
};

void PrintTo(const SpaceCase& c, std::ostream* out) {
    *out << c.misplacedFronts << " misplaced";
}

class HUDSpaceRecovery : public PillControllerTest,
                         public ::testing::WithParamInterface<SpaceCase> {};

// A misplaced show is answered in steps, each tried only if the one before failed: join the Space
// again, then build a new panel, then give up with a log line.
TEST_P(HUDSpaceRecovery, RejoinThenANewWindowEachLogged) {
    const auto& c = GetParam();
    *overlays->misplacedFronts = c.misplacedFronts;
    // An empty action is enough: what counts is that a click is pending, so that the new window
    // has to take mouse events.
    hud->onClick = [] {
    };
    hud->panel().setIgnoresMouseEvents(false);
    hud->show();
    EXPECT_TRUE(logged().isEmpty()) << "the check waits for the next turn";
    clock->runUntilIdle();
    EXPECT_EQ(logged(), c.logged);
    EXPECT_EQ(overlays->made.size(), c.panelsMade);
    EXPECT_EQ(overlays->made.front()->behaviors, c.firstPanelBehaviors);
    EXPECT_TRUE(panel().visible);
    EXPECT_FALSE(panel().ignoresMouse) << "a pending click survives the new window";
    EXPECT_EQ(panel().rect, (Rect{510, -2, 420, 100}));
    if (c.panelsMade > 1) {
        EXPECT_TRUE(overlays->made.front()->closed);
        EXPECT_EQ(panel().behavior, 337);
    }
    const int framesBefore = panel().contents;
    clock->advance(0.1);
    EXPECT_GT(panel().contents, framesBefore) << "the pill draws into the panel in use";
}

const QString rejoin = "pill wasn't on the active space; joining this Space again";
const QString rebuild = "pill still not on the active space; giving it a new window";
const QString gaveUp = "pill still not on the active space after a new window";

// With one misplaced ordering the rejoin succeeds. With two it fails as well and a second panel is
// made; with three that panel is misplaced too, and no third is tried.
INSTANTIATE_TEST_SUITE_P(
    Table, HUDSpaceRecovery,
    ::testing::Values(SpaceCase{0, {}, 1, {337}}, SpaceCase{1, {rejoin}, 1, {337, 0, 337}},
                      SpaceCase{2, {rejoin, rebuild}, 2, {337, 0, 337}},
                      SpaceCase{3, {rejoin, rebuild, gaveUp}, 2, {337, 0, 337}}),
    [](const auto& info) {
        return caseName("misplaced " + std::to_string(info.param.misplacedFronts));
    });

TEST_F(PillControllerTest, TheSpaceCheckOfAnOverriddenShowDoesNothing) {
    *overlays->misplacedFronts = 5;
    hud->show();
    hud->hide();
    clock->runUntilIdle();
    EXPECT_TRUE(logged().isEmpty());
    EXPECT_EQ(overlays->made.size(), 1u);
}

TEST_F(PillControllerTest, DelayedWorkOfAReleasedControllerDoesNothing) {
    *overlays->misplacedFronts = 5;
    hud->show();
    // Released with the Space check still due, so work that comes up later must not reach the
    // controller that is gone.
    hud.reset();
    clock->advance(1);
    EXPECT_TRUE(logged().isEmpty());
    EXPECT_TRUE(overlays->made.front()->closed);
    EXPECT_FALSE(clock->hasPendingWork());
}

TEST_F(PillControllerTest, AClickRunsThePendingActionOnceAndMakesThePillClickThrough) {
    int runs = 0;
    hud->show();
    hud->panel().setIgnoresMouseEvents(false);
    panel().click();
    EXPECT_EQ(runs, 0) << "no pending action: nothing happens";
    EXPECT_FALSE(panel().ignoresMouse);

    hud->onClick = [&runs] {
        ++runs;
    };
    panel().click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(hud->onClick);
    EXPECT_TRUE(panel().ignoresMouse);
    hud->panel().setIgnoresMouseEvents(false);
    panel().click();
    EXPECT_EQ(runs, 1) << "the action runs at most once";
}

TEST_F(PillControllerTest, HideLeavesThePendingClickAlone) {
    hud->onClick = [] {
    };
    hud->panel().setIgnoresMouseEvents(false);
    hud->show();
    hud->hide();
    clock->advance(1);
    EXPECT_TRUE(hud->onClick);
    EXPECT_FALSE(panel().ignoresMouse);
}

TEST_F(PillControllerTest, ANewWindowWithoutAPendingClickIgnoresTheMouse) {
    *overlays->misplacedFronts = 2;
    // Two misplaced orderings force the second panel, this time with onClick empty, so nothing
    // asks it to take the mouse.
    hud->show();
    clock->runUntilIdle();
    ASSERT_EQ(overlays->made.size(), 2u);
    EXPECT_TRUE(panel().ignoresMouse);
}

TEST_F(PillControllerTest, FramesAreDrawnOnlyWhileThePanelIsOnScreen) {
    clock->advance(5);
    EXPECT_TRUE(frames->empty()) << "a panel never shown draws nothing";
    hud->show();
    clock->advance(1);
    // Sixty steps in a second have 61 ends, first and last included; the tolerance allows for one
    // frame falling just outside.
    EXPECT_NEAR(double(frames->size()), 61, 1) << "60 frames a second";
    EXPECT_TRUE(frames->back().input.presented);
    hud->hide();
    // 0.3 s is inside the 0.4 s hide and the 0.2 s below goes past it, so the checks see first the
    // fade and then the stop.
    clock->advance(0.3);
    EXPECT_FALSE(frames->back().input.presented) << "the pill fades while the panel stays";
    clock->advance(0.2);
    EXPECT_FALSE(hud->view().running());
    EXPECT_FALSE(clock->hasPendingWork()) << "a hidden pill keeps no timer";
    const size_t drawn = frames->size();
    clock->advance(30);
    EXPECT_EQ(frames->size(), drawn);
}

// A screen reader reads the panel by the words of the phase the pill presents, its second line
// too; as the pill fades out it goes on presenting its last phase, and so does its label, until
// the panel is hidden: then it says nothing.
TEST_F(PillControllerTest, ThePanelIsLabelledWithTheWordsOfThePresentedPhase) {
    hud = std::make_unique<PillController>(state, *prefs, makePillFramePainter(), *usage);
    EXPECT_EQ(panel().accessibilityLabel, "") << "nothing said before the pill first shows";
    state.setPhase(AppState::Phase::listening);
    hud->show();
    // Labels are read 0.05 s after a change, about three frames, which gives the pill time to
    // present it yet stays within a hide.
    const auto labelAfter = [this](const std::function<void()>& change) {
        change();
        clock->advance(0.05);
        return panel().accessibilityLabel;
    };
    EXPECT_EQ(labelAfter([] {}), "Listening");
    EXPECT_EQ(panel().accessibilityHint, "Release to finish · esc to cancel");
    EXPECT_EQ(labelAfter([this] { state.setLatched(true); }), "Listening, hands-free");
    EXPECT_EQ(labelAfter([this] { state.setPhase(AppState::Phase::transcribing); }), "Writing…");
    EXPECT_EQ(labelAfter([this] {
                  state.setPhase(AppState::Phase::idle);
                  hud->hide();
              }),
              "Writing…");
    EXPECT_EQ(labelAfter([this] { clock->advance(PillController::hideDelay); }), QString())
        << "the hidden panel still speaks of the dictation";
    EXPECT_EQ(panel().accessibilityHint, QString());
    EXPECT_EQ(labelAfter([this] {
                  state.setErrorMessage("Model load timed out");
                  state.setPhase(AppState::Phase::failed);
                  hud->show();
              }),
              "Model load timed out");
}

TEST_F(PillControllerTest, FramesFollowTheStateAndThePillClock) {
    state.setPhase(AppState::Phase::listening);
    state.setLevel(0.4);
    hud->show();
    clock->advance(0.05);
    state.setPhase(AppState::Phase::transcribing);
    clock->advance(0.05);
    const auto& last = frames->back();
    EXPECT_EQ(last.input.phase, AppState::Phase::transcribing);
    EXPECT_DOUBLE_EQ(last.input.level, 0.4);
    // Frames come 1/60 s apart, so the span between the first and the last can miss 0.1 by up to
    // one step.
    EXPECT_NEAR(last.t - frames->front().t, 0.1, 1.0 / 60);
}

// The look the pill wears while a milestone is celebrated.
struct RewardCase {
    const char* name;
    Milestone milestone;
    // The phase decides whether the milestone counts: in this table rewards are worn in unlocked
    // and ignored in copied.
    AppState::Phase phase;
    PillColor color;
    PillEffects effects;
    FaceStyle face;
    PillFinish finish;
};

// Builds a milestone; a part left as nullopt gives no reward of that kind.
Milestone reward(int words, const char* title, std::optional<PillColor> skin,
                 std::optional<PillEffect> effect, std::optional<FaceStyle> face,
                 std::optional<PillFinish> finish = std::nullopt) {
    Milestone milestone{words, title};
    milestone.skin = skin;
    milestone.effect = effect;
    milestone.face = face;
    milestone.finish = finish;
    return milestone;
}

void PrintTo(const RewardCase& c, std::ostream* out) {
    *out << c.name;
}

class HUDLook : public PillControllerTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(HUDLook, CelebrationWearsTheRewards) {
    const auto& c = GetParam();
    // The saved look differs from the table's rewards in colour, finish, effects and face, so a
    // reward that was not applied can't pass unnoticed.
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillColor(PillColor::mint);
    prefs->setPillFinish(PillFinish::solid);
    prefs->setPillEffects({PillEffect::comet, PillEffect::gradient});
    prefs->setFaceStyle(FaceStyle::happy);
    state.setPhase(c.phase);
    state.setCelebrating(c.milestone);
    // The look is worked out from the preferences and state when asked for, so no show or frame is
    // needed.
    const PillLook look = hud->view().look();
    EXPECT_EQ(look.color, c.color);
    EXPECT_EQ(look.effects, c.effects);
    EXPECT_EQ(look.face, c.face);
    EXPECT_EQ(look.finish, c.finish);
    EXPECT_TRUE(look.cheeks);
}

// A rewarded effect joins the user's own: comet and gradient gain pixels. A rewarded face without
// an effect replaces them with the face effect alone.
INSTANTIATE_TEST_SUITE_P(
    Table, HUDLook,
    ::testing::Values(RewardCase{"notCelebrating",
                                 reward(1000, "Cat", PillColor::gold, PillEffect::pixels,
                                        FaceStyle::cat),
                                 AppState::Phase::copied,
                                 PillColor::mint,
                                 {PillEffect::comet, PillEffect::gradient},
                                 FaceStyle::happy,
                                 PillFinish::solid},
                      RewardCase{"faceAloneEvenWithOtherEffects",
                                 reward(1000, "Cat", std::nullopt, std::nullopt, FaceStyle::cat),
                                 AppState::Phase::unlocked,
                                 PillColor::mint,
                                 {PillEffect::face},
                                 FaceStyle::cat,
                                 PillFinish::solid},
                      RewardCase{"skinEffectAndFinish",
                                 reward(500, "Gold", PillColor::gold, PillEffect::pixels,
                                        std::nullopt, PillFinish::glass),
                                 AppState::Phase::unlocked,
                                 PillColor::gold,
                                 {PillEffect::comet, PillEffect::gradient, PillEffect::pixels},
                                 FaceStyle::happy,
                                 PillFinish::glass},
                      RewardCase{"plainTitleChangesNothing",
                                 Milestone{100, "First words"},
                                 AppState::Phase::unlocked,
                                 PillColor::mint,
                                 {PillEffect::comet, PillEffect::gradient},
                                 FaceStyle::happy,
                                 PillFinish::solid}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

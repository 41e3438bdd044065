#include "Dictation/ModelDownload.h"
#include "Dictation/PillModelFeed.h"
#include "Install.h"
#include "Model/Preferences.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillController.h"
#include "Pill/PillPanelView.h"
#include "Pill/PillView.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimScreens.h"
#include "QtPrinters.h"
#include "SimDesktop.h"

#include <gtest/gtest.h>

namespace {

using Platform::Rect;
using Platform::Sim::SimOverlayPanel;

// Remembers what every frame was asked to show and answers a blank canvas.
class RecordingPainter : public PillFramePainter {
public:
    struct Frame {
        PillInput input;
        PillLook look;
        double t;
    };
    std::shared_ptr<std::vector<Frame>> frames = std::make_shared<std::vector<Frame>>();

    QImage frame(const PillInput& input, const PillLook& look, double t, QSizeF size,
                 double pixelRatio) override {
        frames->push_back({input, look, t});
        QImage image((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
};

class PillControllerTest : public SimDesktop {
protected:
    void SetUp() override {
        SimDesktop::SetUp();
        screens = install<Platform::Sim::SimScreens>(Platform::setScreens);
        overlays = install<Platform::Sim::SimOverlays>(Platform::setOverlays);
        prefs =
            std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemorySettingsStore>());
        auto painter = std::make_unique<RecordingPainter>();
        frames = painter->frames;
        auto usageDefaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        usageDefaults->set(QStringLiteral("usageWords"), 200000);
        usage = std::make_unique<Usage>(usageDefaults);
        hud = std::make_unique<PillController>(state, *prefs, std::move(painter), *usage);
    }
    void TearDown() override {
        hud.reset();
        OrbClock::setTimeScale(1);
        Platform::setOverlays(nullptr);
        Platform::setScreens(nullptr);
        SimDesktop::TearDown();
    }

    SimOverlayPanel& panel() { return overlays->latest(); }
    // Runs the clock on to the absolute time `at`.
    void runTo(double at) { clock->advance(at - clock->now()); }

    AppState state;
    Platform::Sim::SimScreens* screens = nullptr;
    Platform::Sim::SimOverlays* overlays = nullptr;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Usage> usage;
    std::shared_ptr<std::vector<RecordingPainter::Frame>> frames;
    std::unique_ptr<PillController> hud;
};

TEST_F(PillControllerTest, ANewPanelIsHiddenClickThroughAndOnEverySpace) {
    EXPECT_EQ(overlays->made.size(), 1u);
    EXPECT_FALSE(panel().visible);
    EXPECT_TRUE(panel().ignoresMouse);
    EXPECT_EQ(panel().behavior, 337);
    EXPECT_EQ(panel().rect, (Rect{0, 0, 420, 100}));
    EXPECT_FALSE(hud->presence().presented());
    EXPECT_FALSE(clock->hasPendingWork());
}

// The loading words the panel draws follow the speech model's download, frame by frame, back to
// the plain wake-up words once the model is there or cannot be had.
TEST_F(PillControllerTest, TheLoadingWordsFollowTheSpeechModelsDownload) {
    using State = ModelDownload::State;
    auto download = std::make_unique<ModelDownload>();
    download->setState(State::downloading(0.07));
    PillModelFeed::follow(*hud, *download);
    state.setPhase(AppState::Phase::loading);
    hud->show();
    const auto drawnLabel = [&] {
        runTo(clock->now() + 0.05);
        const auto& last = frames->back();
        return PillView(last.input, last.look).label();
    };
    EXPECT_EQ(drawnLabel(), "Getting the speech model… 7%");
    const std::vector<std::pair<State, QString>> steps{
        {State::downloading(0.42), "Getting the speech model… 42%"},
        {State::downloading(0.999), "Getting the speech model… 99%"},
        {State::preparing(), "Setting up the speech model…"},
        {State::ready(), "Waking up the model…"},
        {State::failed("No internet connection."), "Waking up the model…"},
        {State::checking(), "Waking up the model…"},
    };
    for (const auto& [model, label] : steps) {
        download->setState(model);
        EXPECT_EQ(drawnLabel(), label);
    }
    // The panel may go before the download it follows.
    hud.reset();
    download->setState(State::downloading(0.5));
    download.reset();
}

// Each case: calls at absolute clock times, then whether the panel is on screen at given times.
struct GenerationCase {
    const char* name;
    double timeScale;
    std::vector<std::pair<double, bool>> calls; // time, true for show and false for hide
    std::vector<std::pair<double, bool>> onScreen;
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
    std::vector<std::pair<double, std::function<void()>>> events;
    for (const auto& [at, show] : c.calls)
        events.push_back({at, [this, show] {
                              show ? hud->show() : hud->hide();
                          }});
    for (const auto& [at, visible] : c.onScreen)
        events.push_back({at, [this, at, visible] {
                              EXPECT_EQ(panel().visible, visible) << "at " << at << " s";
                          }});
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, event] : events) {
        runTo(at);
        event();
    }
    runTo(20);
    EXPECT_EQ(panel().outs, c.orderOuts);
    EXPECT_EQ(hud->presence().presented(), c.presentedAtEnd);
    EXPECT_EQ(panel().visible, c.presentedAtEnd);
}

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
    screens->mouse = {2000, 400};
    hud->show();
    EXPECT_EQ(panel().rect, (Rect{1440 + 500 - 210, -2, 420, 100}));
    screens->mouse = {100, 100};
    hud->show();
    EXPECT_EQ(panel().rect, (Rect{510, 23, 420, 100}));
    EXPECT_EQ(hud->captureRect(), "510,777,420,100");
}

TEST_F(PillControllerTest, WithoutAScreenThePanelKeepsItsPlace) {
    hud->show();
    const Rect placed = panel().rect;
    screens->displays.clear();
    screens->mainId.reset();
    hud->hide();
    runTo(1);
    hud->show();
    EXPECT_EQ(panel().rect, placed);
    EXPECT_TRUE(panel().visible);
    EXPECT_EQ(hud->captureRect(), "510,-98,420,100") << "no screen gives a height of 0";
}

struct CaptureCase {
    Rect frame;
    double screenHeight;
    const char* text;
};

TEST(HUDCaptureRect, TopLeftIntegersOfTheFrame) {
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
    EXPECT_EQ(hudFrame({0, 25, 1440, 850}), (Rect{510, 23, 420, 100}));
    EXPECT_EQ(hudFrame({-800, 0, 800, 600}), (Rect{-610, -2, 420, 100}));
}

// How many orderings land off the active Space, and what the recovery then does.
struct SpaceCase {
    int misplacedFronts;
    QStringList logged;
    size_t panelsMade;
    std::vector<int> firstPanelBehaviors;
};

void PrintTo(const SpaceCase& c, std::ostream* out) {
    *out << c.misplacedFronts << " misplaced";
}

class HUDSpaceRecovery : public PillControllerTest,
                         public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(HUDSpaceRecovery, RejoinThenANewWindowEachLogged) {
    const auto& c = GetParam();
    *overlays->misplacedFronts = c.misplacedFronts;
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

INSTANTIATE_TEST_SUITE_P(
    Table, HUDSpaceRecovery,
    ::testing::Values(SpaceCase{0, {}, 1, {337}}, SpaceCase{1, {rejoin}, 1, {337, 0, 337}},
                      SpaceCase{2, {rejoin, rebuild}, 2, {337, 0, 337}},
                      SpaceCase{3, {rejoin, rebuild, gaveUp}, 2, {337, 0, 337}}));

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
    EXPECT_NEAR(double(frames->size()), 61, 1) << "60 frames a second";
    EXPECT_TRUE(frames->back().input.presented);
    hud->hide();
    clock->advance(0.3);
    EXPECT_FALSE(frames->back().input.presented) << "the pill fades while the panel stays";
    clock->advance(0.2);
    EXPECT_FALSE(hud->view().running());
    EXPECT_FALSE(clock->hasPendingWork()) << "a hidden pill keeps no timer";
    const size_t drawn = frames->size();
    clock->advance(30);
    EXPECT_EQ(frames->size(), drawn);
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
    EXPECT_NEAR(last.t - frames->front().t, 0.1, 1.0 / 60);
}

// The look the pill wears while a milestone is celebrated.
struct RewardCase {
    const char* name;
    Milestone milestone;
    AppState::Phase phase;
    PillColor color;
    PillEffects effects;
    FaceStyle face;
    PillFinish finish;
};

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
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillColor(PillColor::mint);
    prefs->setPillFinish(PillFinish::solid);
    prefs->setPillEffects({PillEffect::comet, PillEffect::gradient});
    prefs->setFaceStyle(FaceStyle::happy);
    state.setPhase(c.phase);
    state.setCelebrating(c.milestone);
    const PillLook look = hud->view().look();
    EXPECT_EQ(look.color, c.color);
    EXPECT_EQ(look.effects, c.effects);
    EXPECT_EQ(look.face, c.face);
    EXPECT_EQ(look.finish, c.finish);
    EXPECT_TRUE(look.cheeks);
}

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

/*
 * Checks the modes that show the pill panel: their level curves and times, the loop that replays a
 * dictation, and the snapshot. The curve and time tests call plain functions. The loop tests give
 * a real PillController simulated screens and overlays, spawn the script and move the virtual
 * clock; the script writes phase and level into the shared AppState, where the tests read them.
 * The snapshot tests render a QWidget to a PNG, and the last one reads the exit status from the Qt
 * event loop.
 */
#include "Install.h"
#include "Model/Preferences.h"
#include "Modes/PillPanelModes.h"
#include "Pill/PillController.h"
#include "Pill/PillPanelPainter.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimScreens.h"
#include "QtPrinters.h"
#include "SimDesktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using Phase = AppState::Phase;

TEST(HUDLoopLevel, SyllablesUnderAnArchThenQuiet) {
    // 0.9 s is the middle of the 1.8 s of speech, where the arch is at its full height of 1 and
    // drops out of the formula. The sines take 9.5 × 0.9 and 2.3 × 0.9, which gives about 0.97,
    // just under the cap.
    const double at09 = std::min(
        (0.45 * std::abs(std::sin(8.55)) * (0.3 * std::sin(2.07) + 0.7) + 0.55) * 1.1, 1.0);
    // The wave repeats every 2.8 s: quiet at 0.03 from 1.8 s on, and back at 0 when the next round
    // starts.
    const std::pair<double, double> cases[] = {{0, 0},      {0.9, at09},  {1.8, 0.03},
                                               {2.0, 0.03}, {2.79, 0.03}, {2.8, 0}};
    for (const auto& [t, level] : cases)
        EXPECT_NEAR(PillPanelModes::loopLevel(t), level, 1e-9) << "t = " << t;
    // Thirty seconds cover more than ten rounds, and 0.013 does not divide 2.8 evenly, so each
    // round is sampled at other points.
    for (double t = 0; t < 30; t += 0.013) {
        const double level = PillPanelModes::loopLevel(t);
        ASSERT_GE(level, 0) << t;
        ASSERT_LE(level, 1) << t;
    }
}

TEST(HUDPreviewLevel, TwoSinesNeverBelowZero) {
    EXPECT_DOUBLE_EQ(PillPanelModes::previewLevel(0), 0);
    // The sines take 3.1 × 0.5 and 7.3 × 0.5; the sum is about 0.45. At 1.2 s it would be about
    // -0.14 and is held at 0.
    EXPECT_DOUBLE_EQ(PillPanelModes::previewLevel(0.5),
                     0.6 * std::sin(1.55) + 0.3 * std::sin(3.65));
    EXPECT_DOUBLE_EQ(PillPanelModes::previewLevel(1.2), 0) << "the sum is negative there";
}

// Callers divide by this factor, so a missing or unusable value has to come back as 1. A value
// below 1 is valid and speeds things up.
TEST(HUDSlowFactor, OnlyAPositiveNumberSlows) {
    const std::pair<QStringList, double> cases[] = {
        {{"tavrin", "--hudloop"}, 1},
        {{"tavrin", "--hudloop", "--slow", "2"}, 2},
        {{"tavrin", "--hudloop", "--slow", "0.5"}, 0.5},
        {{"tavrin", "--hudloop", "--slow", "0"}, 1},
        {{"tavrin", "--hudloop", "--slow", "-3"}, 1},
        {{"tavrin", "--hudloop", "--slow", "nan"}, 1},
        {{"tavrin", "--hudloop", "--slow", "inf"}, 1},
        {{"tavrin", "--hudloop", "--slow", "fast"}, 1},
        {{"tavrin", "--hudloop", "--slow"}, 1},
    };
    for (const auto& [arguments, factor] : cases)
        EXPECT_DOUBLE_EQ(PillPanelModes::slowFactor(arguments), factor)
            << arguments.join(" ").toStdString();
}

TEST(HUDLoopTimes, QuickShortensOnlyTheThinkingAndSlowStretchesAll) {
    const auto plain = PillPanelModes::loopTimes(1, false);
    EXPECT_DOUBLE_EQ(plain.listening, 2.4);
    EXPECT_DOUBLE_EQ(plain.transcribing, 1.2);
    EXPECT_DOUBLE_EQ(plain.hidden, 1.2);
    const auto quickSlow = PillPanelModes::loopTimes(2, true);
    EXPECT_DOUBLE_EQ(quickSlow.listening, 4.8);
    // Quick thinking takes 0.12 s, doubled by the factor to 0.24; listening and hiding are simply
    // twice their plain times.
    EXPECT_DOUBLE_EQ(quickSlow.transcribing, 0.24);
    EXPECT_DOUBLE_EQ(quickSlow.hidden, 2.4);
}

class HUDLoopScript : public SimDesktop {
protected:
    void SetUp() override {
        SimDesktop::SetUp();
        install<Platform::Sim::SimScreens>(Platform::setScreens);
        overlays = install<Platform::Sim::SimOverlays>(Platform::setOverlays);
        prefs =
            std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemorySettingsStore>());
        // Built last, once the screens, overlays and preferences it works with are in place.
        hud = std::make_unique<PillController>(state, *prefs, makePillFramePainter());
    }
    void TearDown() override {
        // The script repeats until it is stopped. It is asked to stop and given a second of clock
        // time to end before the controller it works on is destroyed.
        stop.request_stop();
        clock->advance(1);
        hud.reset();
        Platform::setOverlays(nullptr);
        Platform::setScreens(nullptr);
        SimDesktop::TearDown();
    }

    AppState state;
    Platform::Sim::SimOverlays* overlays = nullptr;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<PillController> hud;
    std::stop_source stop;
};

TEST_F(HUDLoopScript, ListensThinksHidesAndStartsAgain) {
    int shownLines = 0;
    // Ties the connection to this test: it is cut when the test returns, so the clock step in
    // TearDown cannot call a lambda whose levels are gone.
    QObject watcher;
    std::vector<double> levels;
    QObject::connect(&state, &AppState::changed, &watcher,
                     [&] { levels.push_back(state.level()); });
    spawn(PillPanelModes::loopScript(
        state, *hud, PillPanelModes::loopTimes(1, false), 1, [&] { ++shownLines; },
        stop.get_token()));
    // Each probe: time since the start, phase, presented.
    const std::tuple<double, Phase, bool> probes[] = {
        {0.01, Phase::listening, true},    {2.35, Phase::listening, true},
        {2.45, Phase::transcribing, true}, {3.55, Phase::transcribing, true},
        {3.65, Phase::idle, false},        {4.75, Phase::idle, false},
        {4.85, Phase::listening, true},    {9.65, Phase::listening, true},
    };
    // One pass lasts 2.4 + 1.2 + 1.2 = 4.8 s. The probes lie 0.05 s on either side of the changes
    // at 2.4, 3.6 and 4.8; the last, at 9.65, is already in the third pass. advance() takes a
    // step, not a time, hence the running difference.
    double now = 0;
    for (const auto& [at, phase, presented] : probes) {
        clock->advance(at - now);
        now = at;
        EXPECT_EQ(state.phase(), phase) << "at " << at;
        EXPECT_EQ(hud->presence().presented(), presented) << "at " << at;
    }
    EXPECT_EQ(shownLines, 1) << "the rect is printed once";
    EXPECT_TRUE(overlays->latest().visible) << "shown again on the second pass";
    const double peak = *std::max_element(levels.begin(), levels.end());
    EXPECT_GT(peak, 0.5) << "the level wave reached the state";
    EXPECT_LE(peak, 1);
}

TEST_F(HUDLoopScript, SlowRunsTheWaveAtItsOwnPace) {
    QObject watcher;
    std::vector<std::pair<double, double>> seen;
    QObject::connect(&state, &AppState::changed, &watcher, [&] {
        if (state.phase() == Phase::listening)
            seen.push_back({clock->now(), state.level()});
    });
    spawn(PillPanelModes::loopScript(state, *hud, PillPanelModes::loopTimes(2, true), 2, nullptr,
                                     stop.get_token()));
    // With factor 2 and quick thinking, listening ends at 4.8 s and thinking at 5.04, so the stops
    // at 4.7, 4.9 and 5.14 fall into three different phases.
    clock->advance(4.7);
    EXPECT_EQ(state.phase(), Phase::listening) << "listening lasts 4.8 s at half speed";
    clock->advance(0.2);
    EXPECT_EQ(state.phase(), Phase::transcribing);
    clock->advance(0.24);
    EXPECT_EQ(state.phase(), Phase::idle);
    // 4.8 s at 16 ms a step is about 300 changes, so 200 leaves room.
    ASSERT_GT(seen.size(), 200u) << "the level moves every 16 ms";
    for (const auto& [at, level] : seen) {
        // The edges are left out, where the phase is just changing. In between the wave is read at
        // half the time: at 1.8 s the level is that of 0.9 s, its middle.
        if (at > 0.01 && at < 4.7) {
            ASSERT_NEAR(level, PillPanelModes::loopLevel(at / 2), 0.02) << "at " << at;
        }
    }
}

TEST(HUDSnapshot, TwiceTheWindowSizeAndAFailedWriteIsAFailure) {
    QWidget window;
    window.resize(50, 30);
    window.setStyleSheet("background: rgb(200, 40, 40)");
    QTemporaryDir folder;
    const QString path = folder.filePath("shot.png");
    ASSERT_TRUE(PillPanelModes::writeSnapshot(&window, path));
    const QImage shot(path);
    EXPECT_EQ(shot.size(), QSize(100, 60));
    EXPECT_EQ(QColor(shot.pixel(50, 30)), QColor(200, 40, 40));
    // A missing folder is not created; the write just fails.
    EXPECT_FALSE(
        PillPanelModes::writeSnapshot(&window, folder.filePath("missing/folder/shot.png")));
    EXPECT_FALSE(PillPanelModes::writeSnapshot(nullptr, path));
}

// The snapshot ends the process two seconds on: status 0 with the file written, 1 without.
TEST(HUDSnapshot, TheProcessEndsWithTheOutcomeOfTheWrite) {
    QWidget window;
    window.resize(40, 20);
    QTemporaryDir folder;
    const std::pair<QString, int> cases[] = {{folder.filePath("ok.png"), 0},
                                             {folder.filePath("no/such/folder/x.png"), 1}};
    for (const auto& [path, status] : cases) {
        // Each case gets its own clock, starting afresh, so the two seconds are counted from its
        // own snapshot call.
        auto* clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        PillPanelModes::snapshotWindow(&window, path);
        clock->advance(1.9);
        EXPECT_FALSE(QFile::exists(path)) << "written before its time";
        // The last step has to happen inside exec(): asking a Qt event loop to exit before it runs
        // has no effect, and exec() would then never return.
        QTimer::singleShot(0, [clock] { clock->advance(0.2); });
        EXPECT_EQ(QCoreApplication::exec(), status) << path.toStdString();
        EXPECT_EQ(QFile::exists(path), status == 0);
        Runtime::setScheduler(nullptr);
    }
}

} // namespace

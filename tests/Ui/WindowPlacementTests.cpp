/*
 * Runs window placement against simulated screens and a simulated application, so no real display
 * is touched. The fixture installs both fakes, and tests steer them by moving the pointer or
 * changing the displays. Each call to present() is then judged by what it left on the simulated
 * window and by the application's activation count.
 */
#include "Install.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimScreens.h"
#include "Ui/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using Platform::Rect;
using Platform::Sim::SimWindow;

class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto ownedScreens = std::make_unique<Platform::Sim::SimScreens>();
        // Kept before ownership moves into the platform, so that tests can still change the
        // displays and the pointer.
        screens = ownedScreens.get();
        // Two displays side by side; the left one is primary with a menu bar of 25 points.
        screens->displays = {{1, {0, 0, 1000, 1025}, {0, 0, 1000, 1000}},
                             {2, {1000, 0, 800, 600}, {1000, 0, 800, 600}}};
        screens->mainId = 1;
        screens->mouse = {500, 500};
        Platform::setScreens(std::move(ownedScreens));
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
    }
    void TearDown() override {
        // These flags are static and outlive the fixture; left set, they would change the outcome
        // of later tests.
        WindowPlacement::invisible = false;
        WindowPlacement::previewMode = false;
        Platform::setScreens(nullptr);
        Platform::setApplication(nullptr);
    }

    Platform::Sim::SimScreens* screens = nullptr;
    Platform::Sim::SimApplication* app = nullptr;
};

TEST_F(WindowPlacementTest, ActiveScreenIsUnderThePointerElseMain) {
    EXPECT_EQ(WindowPlacement::activeScreen()->id, 1);
    screens->mouse = {1200, 300};
    EXPECT_EQ(WindowPlacement::activeScreen()->id, 2);
    // The pointer is on neither display, so the main one is taken; once its id is reset too, there
    // is no active screen.
    screens->mouse = {5000, 5000};
    EXPECT_EQ(WindowPlacement::activeScreen()->id, 1);
    screens->mainId.reset();
    EXPECT_FALSE(WindowPlacement::activeScreen());
}

TEST_F(WindowPlacementTest, PreviewsPreferAnotherScreen) {
    WindowPlacement::previewMode = true;
    EXPECT_EQ(WindowPlacement::activeScreen()->id, 2);
    screens->mouse = {1200, 300};
    EXPECT_EQ(WindowPlacement::activeScreen()->id, 1);
    // With a single display left there is no other to prefer, so previews use the one under the
    // pointer.
    screens->displays.resize(1);
    screens->mouse = {500, 500};
    EXPECT_EQ(WindowPlacement::activeScreen()->id, 1);
}

TEST_F(WindowPlacementTest, PlacesWindowsThatAreNotWellOnTheActiveScreen) {
    struct Case {
        const char* label;
        Rect start;
        bool recenter;
        Rect expected;
    };
    // Centred on the visible frame (0,0,1000,1000), 8 % of its height above the middle.
    const std::vector<Case> cases{
        {"well placed stays", {100, 100, 300, 400}, false, {100, 100, 300, 400}},
        {"recenter moves", {100, 100, 300, 400}, true, {350, 380, 300, 400}},
        {"on another display", {1100, 100, 300, 400}, false, {350, 380, 300, 400}},
        {"centre outside the visible frame", {-250, 100, 400, 400}, false, {300, 380, 400, 400}},
        {"beyond every display", {4000, 4000, 300, 400}, false, {350, 380, 300, 400}},
    };
    for (const auto& c : cases) {
        SimWindow window(c.start);
        WindowPlacement::present(window, c.recenter);
        EXPECT_EQ(window.rect, c.expected) << c.label;
        EXPECT_EQ(window.order, SimWindow::Order::front) << c.label;
        EXPECT_TRUE(window.key) << c.label;
    }
    // Every case activates the application once, also the one whose window stays where it was.
    EXPECT_EQ(app->activations, int(cases.size()));
}

TEST_F(WindowPlacementTest, PreviewModeNeitherActivatesNorMakesKey) {
    WindowPlacement::previewMode = true;
    SimWindow window({100, 100, 300, 400});
    WindowPlacement::present(window, false);
    // The pointer is on display 1, so display 2 is used: x is 1000 + (800 - 300) / 2 = 1250, y is
    // (600 - 400) / 2 + 48 = 148.
    EXPECT_EQ(window.rect, (Rect{1250, 148, 300, 400}))
        << "moved to the display without the pointer";
    EXPECT_EQ(window.order, SimWindow::Order::front);
    EXPECT_FALSE(window.key);
    EXPECT_EQ(app->activations, 0);
}

TEST_F(WindowPlacementTest, InvisibleWindowsAreNeverMovedOrShownInFront) {
    WindowPlacement::invisible = true;
    SimWindow window({1100, 100, 300, 400});
    // Recentering is asked for and the window lies off the active screen, yet invisibility wins
    // over both reasons to move it.
    WindowPlacement::present(window, true);
    EXPECT_EQ(window.moves, 0);
    EXPECT_EQ(window.alpha, 0);
    EXPECT_TRUE(window.ignoresMouse);
    EXPECT_EQ(window.order, SimWindow::Order::back);
    EXPECT_FALSE(window.key);
    EXPECT_EQ(app->activations, 0);
}

} // namespace

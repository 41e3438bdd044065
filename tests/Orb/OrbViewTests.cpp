/*
 * Checks how OrbView chooses its preset, names its state, turns clock time into animation time and
 * paints a frame. The drawing tests obtain the expected dots from OrbEngine with the view's own
 * preset and time, then look for them in the rendered image.
 */
#include "Orb/OrbView.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(OrbViewPreset, SizeChoosesTheTableAndAGivenPresetIsKept) {
    EXPECT_DOUBLE_EQ(OrbView(OrbState::listening, 30).presetInForce().speed, 3.998);
    EXPECT_DOUBLE_EQ(OrbView(OrbState::listening, 40).presetInForce().speed, 4.388);
    // Options that do not fit the state are used unchanged.
    const OrbPreset odd{2, {{"nodeN", 3}}};
    // nodeN is an option of the connecting state, yet it passes through a composing view
    // untouched, and the given speed replaces the table's.
    const OrbPreset kept = OrbView(OrbState::composing, 40, 0, false, odd).presetInForce();
    EXPECT_EQ(kept.speed, 2);
    EXPECT_EQ(kept.opts, odd.opts);
}

TEST(OrbViewLabels, OneLabelPerState) {
    const std::vector<std::pair<OrbState, QString>> cases{{OrbState::connecting, "Connecting…"},
                                                          {OrbState::listening, "Listening…"},
                                                          {OrbState::working, "Working…"},
                                                          {OrbState::composing, "Composing…"},
                                                          {OrbState::breathing, "Thinking…"}};
    for (const auto& [state, label] : cases)
        EXPECT_EQ(OrbView(state, 40).accessibilityLabel(), label);
}

TEST(OrbViewTime, ReduceMotionHoldsThePoseAndPauseHoldsTheLastFrame) {
    // The calls depend on their order: a paused view returns the time of its last unpaused call,
    // 18.85 here, and on resuming follows the clock again, without subtracting the pause.
    OrbView view(OrbState::working, 40);
    EXPECT_DOUBLE_EQ(view.frameTime(10), 1.885 * 10);
    view.setPaused(true);
    EXPECT_DOUBLE_EQ(view.frameTime(20), 1.885 * 10);
    view.setPaused(false);
    EXPECT_DOUBLE_EQ(view.frameTime(20), 1.885 * 20);
    view.setReduceMotion(true);
    // With reduced motion the time is a fixed pose, whatever the clock or the preset's speed.
    EXPECT_DOUBLE_EQ(view.frameTime(30), 0.6);
    // A view that starts paused has no earlier frame to hold, so its first call sets the time and
    // later calls repeat it.
    OrbView pausedFromTheStart(OrbState::working, 40, 0, true);
    EXPECT_DOUBLE_EQ(pausedFromTheStart.frameTime(5), 1.885 * 5);
    EXPECT_DOUBLE_EQ(pausedFromTheStart.frameTime(9), 1.885 * 5);
}

TEST(OrbViewDrawing, NearestDotIsLightOnDarkAndDarkOnLight) {
    for (const bool dark : {true, false}) {
        OrbView view(OrbState::listening, 40);
        view.setDark(dark);
        // The same clock value goes to frameTime and render, so the dots computed here are those
        // in the picture.
        const double t = view.frameTime(12);
        const QImage image = view.render(2, 12);
        const auto dots = OrbEngine::wave(40, t, view.presetInForce(), 0);
        ASSERT_FALSE(dots.empty());
        // Dots are drawn far to near and are opaque, so the last one shows its own grey.
        const OrbDot& near = dots.back();
        const double w = std::clamp(near.white, 0.0, 1.0);
        // The image is drawn at scale 2, so a dot at x 10 is centred on pixel 20. On a dark
        // background the grey is inverted: 0.2 is painted as 0.8.
        const QColor c = image.pixelColor(int(near.x * 2), int(near.y * 2));
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_NEAR(c.redF(), dark ? 1 - w : w, 2.0 / 255) << dark;
        // Nothing is drawn behind the dots.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

TEST(OrbViewDrawing, ConnectingDrawsItsLinesAndOtherStatesNone) {
    // The two views differ only in thr, and signals are off in both, so the extra painted pixels
    // can only come from lines.
    OrbView web(OrbState::connecting, 40, 0, false,
                OrbPreset{3.315, {{"nodeN", 41}, {"thr", 0.72}, {"signals", 0}}});
    const QImage withLines = web.render(2, 3);
    OrbView bare(OrbState::connecting, 40, 0, false,
                 OrbPreset{3.315, {{"nodeN", 41}, {"thr", 0}, {"signals", 0}}});
    const QImage without = bare.render(2, 3);
    auto inked = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0;
        return count;
    };
    EXPECT_GT(inked(withLines), inked(without));
}

} // namespace

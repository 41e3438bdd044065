/*
 * Follows a border beam through its life and checks what it draws. The fixture replaces the
 * scheduler with a virtual one, so a fade moves on when a test advances the clock and its end
 * callback runs at a known moment. Activating, updating and deactivating start fades, and the
 * tests compare the level, the mounted state and the callback counts along the way. The drawing
 * tests paint on canvases and look for any mark left there.
 */
#include "Beam/BorderBeam.h"
#include "BeamFixtures.h"
#include "ImageDifference.h"
#include "Install.h"
#include "Orb/OrbEngine.h"
#include "PillCanvas.h"
#include "Runtime/VirtualScheduler.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace BeamFixtures;

namespace {

// Holds the virtual clock, the fade lengths of the shared document and the counts of finished
// fades. The beams' callbacks point back to the fixture, so a beam must not outlive it.
class BorderBeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before any beam is made, so that the fades are scheduled on the virtual clock.
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        spec = BeamSpec::shared();
        // A fatal failure here keeps the test body from running with a null spec.
        ASSERT_TRUE(spec);
        fadeIn = spec->defaults.fadeInSeconds;
        fadeOut = spec->defaults.fadeOutSeconds;
    }

    BorderBeamOptions options(bool active) {
        BorderBeamOptions o;
        o.size = BeamSize::pulseInner;
        o.active = active;
        o.onActivate = [this] {
            ++activated;
        };
        o.onDeactivate = [this] {
            ++deactivated;
        };
        return o;
    }

    // Reads the fade at the current time of the clock that the tests advance.
    double level(const BorderBeam& beam) const {
        return beam.fade().opacity(OrbClock::sinceOrigin());
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    std::shared_ptr<const BeamSpec> spec;
    double fadeIn = 0, fadeOut = 0;
    int activated = 0, deactivated = 0;
};

} // namespace

TEST_F(BorderBeamTest, AnActiveBeamFadesInWhenItAppears) {
    BorderBeam beam(options(true));
    EXPECT_TRUE(beam.mounted());
    // An active beam has its layers from the start but stays at level 0 until appear() begins the
    // fade.
    EXPECT_EQ(level(beam), 0);
    beam.appear();
    clock->advance(fadeIn / 2);
    EXPECT_GT(level(beam), 0);
    EXPECT_LT(level(beam), 1);
    EXPECT_EQ(activated, 0);
    clock->advance(fadeIn / 2);
    EXPECT_NEAR(level(beam), 1, 1e-9);
    EXPECT_EQ(activated, 1);
    // Further time must not report the same fade again.
    clock->advance(10);
    EXPECT_EQ(activated, 1);
}

TEST_F(BorderBeamTest, AnInactiveBeamHasNoLayersUntilActivated) {
    BorderBeam beam(options(false));
    beam.appear();
    EXPECT_FALSE(beam.mounted());
    // An inactive beam schedules nothing when it appears.
    EXPECT_FALSE(clock->hasPendingWork());
    beam.update(options(true));
    EXPECT_TRUE(beam.mounted());
    clock->advance(fadeIn);
    EXPECT_NEAR(level(beam), 1, 1e-9);
    EXPECT_EQ(activated, 1);
}

TEST_F(BorderBeamTest, DeactivatingFadesOutThenRemovesTheLayers) {
    BorderBeam beam(options(true));
    beam.appear();
    clock->advance(fadeIn);
    beam.update(options(false));
    clock->advance(fadeOut / 2);
    EXPECT_TRUE(beam.mounted());
    EXPECT_GT(level(beam), 0);
    EXPECT_LT(level(beam), 1);
    // The layers stay until the fade-out has run in full, and the callback comes with their
    // removal.
    clock->advance(fadeOut / 2);
    EXPECT_FALSE(beam.mounted());
    EXPECT_NEAR(level(beam), 0, 1e-9);
    EXPECT_EQ(deactivated, 1);
}

TEST_F(BorderBeamTest, ReactivatingDuringAFadeOutGoesOnFromTheLevelReached) {
    BorderBeam beam(options(true));
    beam.appear();
    clock->advance(fadeIn);
    beam.setActive(false);
    clock->advance(fadeOut / 3);
    const double reached = level(beam);
    beam.setActive(true);
    EXPECT_DOUBLE_EQ(beam.fade().from, reached);
    EXPECT_DOUBLE_EQ(level(beam), reached);
    // Long enough for the new fade-in to finish and for the abandoned fade-out's end to pass,
    // which must neither remove the layers nor call back.
    clock->advance(std::max(fadeIn, fadeOut));
    EXPECT_TRUE(beam.mounted());
    EXPECT_EQ(deactivated, 0);
    // Once for the first fade-in and once for the one that resumed.
    EXPECT_EQ(activated, 2);
}

TEST_F(BorderBeamTest, DeactivatingDuringAFadeInSkipsItsCallback) {
    BorderBeam beam(options(true));
    beam.appear();
    clock->advance(fadeIn / 2);
    beam.setActive(false);
    // Passes the end of the interrupted fade-in as well, which must stay silent.
    clock->advance(std::max(fadeIn, fadeOut));
    EXPECT_EQ(activated, 0);
    EXPECT_EQ(deactivated, 1);
    EXPECT_FALSE(beam.mounted());
}

TEST_F(BorderBeamTest, OnlyTheNewestFadeOutEndsTheBeam) {
    BorderBeam beam(options(true));
    beam.appear();
    clock->advance(fadeIn);
    // Counted from here in fade-out lengths, the first fade-out would end at 1. The beam is
    // switched on again at 1/4 and off at 1/2, so the second one ends at 1 1/2. The check just
    // after 1 must still find the beam mounted, and the one just after 2 finds it gone.
    beam.setActive(false);
    clock->advance(fadeOut / 4);
    beam.setActive(true);
    clock->advance(fadeOut / 4);
    beam.setActive(false);
    // The first fade-out's end passes: the second one is still running.
    clock->advance(fadeOut / 2 + 0.001);
    EXPECT_TRUE(beam.mounted());
    EXPECT_GT(level(beam), 0);
    EXPECT_EQ(deactivated, 0);
    clock->advance(fadeOut);
    EXPECT_FALSE(beam.mounted());
    EXPECT_EQ(deactivated, 1);
}

TEST_F(BorderBeamTest, AFadeEndingAfterItsBeamIsGoneDoesNothing) {
    {
        // The beam is destroyed with its fade still running. The fixture outlives it, so a late
        // callback would show up in the count.
        BorderBeam beam(options(true));
        beam.appear();
    }
    clock->advance(fadeIn);
    EXPECT_EQ(activated, 0);
}

TEST_F(BorderBeamTest, RendererSettingsFollowTheOptions) {
    BorderBeamOptions o = options(true);
    o.colorVariant = BeamColorVariant::mono;
    o.strength = 1.5;
    // Above the cap on purpose: the line renderer must cut it to the cap, while the rotating one
    // keeps it as given.
    o.hueRange = spec->defaults.lineHueRangeCap + 50;
    // A duration of zero makes each renderer take its own default, and so does infinity further
    // down.
    o.duration = 0;
    BorderBeam beam(o);
    EXPECT_TRUE(beam.pulseConfig()->staticColors);
    EXPECT_EQ(beam.pulseConfig()->strength, 1);
    EXPECT_EQ(beam.pulseConfig()->duration, spec->defaults.duration.pulse);
    EXPECT_EQ(beam.lineConfig()->hueRange, spec->defaults.lineHueRangeCap);
    EXPECT_EQ(beam.rotateConfig()->hueRange, o.hueRange);
    EXPECT_EQ(beam.rotateConfig()->duration, spec->defaults.duration.rotate);
    // Strength is held between 0 and 1: 1.5 became 1 above, and -0.2 becomes 0.
    o.strength = -0.2;
    o.colorVariant = BeamColorVariant::ocean;
    o.duration = 7;
    beam.update(o);
    EXPECT_EQ(beam.rotateConfig()->strength, 0);
    EXPECT_FALSE(beam.rotateConfig()->staticColors);
    EXPECT_EQ(beam.lineConfig()->duration, 7);
    o.duration = std::numeric_limits<double>::infinity();
    beam.update(o);
    EXPECT_EQ(beam.lineConfig()->duration, spec->defaults.duration.line);
}

TEST_F(BorderBeamTest, WithoutAUsableDurationNothingIsDrawn) {
    // The option's zero falls back to the document's default, which is negative here, so no
    // duration is left to use and there is no pulse configuration.
    const Resources resources(bytes(with(shipped(), "defaults.duration.pulse", QJsonValue(-1))));
    BorderBeamOptions o = options(true);
    o.duration = 0;
    const BorderBeam beam(o);
    EXPECT_FALSE(beam.pulseConfig());
    PillCanvas canvas({200, 60});
    canvas.draw([&](QPainter& p) { beam.drawOver(p, {0, 0, 200, 60}, 1); });
    EXPECT_TRUE(canvas.isBlank());
}

TEST_F(BorderBeamTest, AnAutomaticThemeFollowsTheApplicationPalette) {
    BorderBeamOptions o = options(true);
    o.theme = BeamTheme::automatic;
    // Made before the palette changes, so the checks below show that the theme is worked out when
    // asked for and not stored.
    const BorderBeam beam(o);
    const QPalette before = QGuiApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Window, QColor(30, 30, 34));
    QGuiApplication::setPalette(palette);
    EXPECT_EQ(beam.resolvedTheme(), "dark");
    EXPECT_EQ(beam.pulseConfig()->theme, "dark");
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    QGuiApplication::setPalette(palette);
    EXPECT_EQ(beam.resolvedTheme(), "light");
    // The palette belongs to the whole application, so later tests need the earlier one back.
    QGuiApplication::setPalette(before);
}

TEST_F(BorderBeamTest, EveryRendererDrawsOnlyOnACanvasWithArea) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (const BeamSize size : allBeamSizes) {
        BorderBeamOptions o = options(true);
        o.size = size;
        const BorderBeam beam(o);
        // Empty, negative, NaN and infinite sides must all leave the canvas untouched.
        for (const QSizeF element : {QSizeF(0, 60), QSizeF(200, 0), QSizeF(-5, 60), QSizeF(200, -1),
                                     QSizeF(nan, 60), QSizeF(200, inf)}) {
            PillCanvas canvas({200, 60});
            canvas.draw([&](QPainter& p) {
                beam.drawBehind(p, {QPointF(0, 0), element}, 1);
                beam.drawOver(p, {QPointF(0, 0), element}, 1);
            });
            EXPECT_TRUE(canvas.isBlank()) << rawValue(size).toStdString() << " " << element.width()
                                          << "x" << element.height();
        }
        // The counterpart with a real area shows that the blank canvases above are due to the
        // sizes and not to a renderer that never draws.
        PillCanvas canvas({200, 60});
        canvas.draw([&](QPainter& p) { beam.drawOver(p, {0, 0, 200, 60}, 1); });
        EXPECT_FALSE(canvas.isBlank()) << rawValue(size).toStdString();
    }
}

TEST_F(BorderBeamTest, OnlyTheOutsidePulseDrawsBehindTheContent) {
    // The inner pulse and a rotating size stand for the beams that leave the background alone.
    for (const auto& [size, behind] : {std::pair{BeamSize::pulseOutside, true},
                                       {BeamSize::pulseInner, false},
                                       {BeamSize::md, false}}) {
        BorderBeamOptions o = options(true);
        o.size = size;
        const BorderBeam beam(o);
        PillCanvas canvas({200, 60}, 30);
        canvas.draw([&](QPainter& p) { beam.drawBehind(p, {0, 0, 200, 60}, 1); });
        EXPECT_EQ(canvas.isBlank(), !behind) << rawValue(size).toStdString();
    }
}

// Runs without the fixture, as the pictures need no fades. Each one is saved for viewing, while
// the test itself asks just for enough changed pixels.
TEST(BeamPictures, RotateAndLineBeamsOnAPanel) {
    const QString folder = QStringLiteral(TAVRIN_ARTIFACT_DIR) + "/beam";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const BeamSize size : {BeamSize::sm, BeamSize::md, BeamSize::line}) {
        BorderBeamOptions options;
        options.size = size;
        const BorderBeam beam(options);
        QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
        // With a ratio of 2 the 400 by 120 pixels are 200 by 60 units to the painter, the size of
        // the element drawn below.
        image.setDevicePixelRatio(2);
        image.fill(QColor(24, 26, 32));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Taken after the fill and before the beam, so the difference counts the beam alone.
        const QImage before = image.copy();
        beam.drawOver(painter, {0, 0, 200, 60}, 1.3);
        // The painter must let go of the image before it is compared and saved.
        painter.end();
        EXPECT_GT(differing(image, before), 300) << rawValue(size).toStdString();
        ASSERT_TRUE(image.save(folder + "/" + rawValue(size) + ".png"));
    }
}

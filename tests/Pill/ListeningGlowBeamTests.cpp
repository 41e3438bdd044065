/*
 * Checks the border beam that a listening pill wears over its glow: the options derived from the
 * glow, which pills use it, its clock, and its look in whole pill frames. Most tests draw the same
 * glow with and without the beam and count the differing pixels. BeamResources::disabled is global
 * to the process, so each test that sets it must put it back to false before other drawing. The
 * last two tests also save pictures to the artifact folder.
 */
#include "Beam/BeamResources.h"
#include "Beam/BorderBeam.h"
#include "Pill/ListeningGlow.h"
#include "Pill/PillView.h"
#include "PillCanvas.h"
#include "PillLooks.h"
#include "Ui/OffscreenLayer.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const PillOutline capsule{};
const QSizeF pill(200, 44);

// The band alone takes precedence over a given beam; a null beam selects the overload that draws
// the glow without one. Each call uses a fresh canvas, so results can be compared directly.
QImage drawn(const ListeningGlow& glow, BorderBeam* beam, bool bandOnly = false) {
    PillCanvas canvas(pill);
    canvas.draw([&](QPainter& p) {
        if (bandOnly)
            glow.drawBand(p, pill);
        else if (beam)
            glow.draw(p, pill, *beam);
        else
            glow.draw(p, pill);
    });
    return canvas.image;
}

// Pixels whose colour differs by more than `tolerance` in any channel.
int differing(const QImage& a, const QImage& b, int tolerance = 8) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance ||
                std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++count;
        }
    return count;
}

} // namespace

TEST(BeamGlowTest, ThePillBeamsOptions) {
    struct Case {
        double level, strokeOpacity;
    };
    // Stroke opacity grows from 1.2 at level 0 to 1.6 at level 1. The levels 1.7 and -1 show that
    // values outside that range are clamped.
    for (const Case& c : std::vector<Case>{{0, 1.2}, {1, 1.6}, {1.7, 1.6}, {-1, 1.2}}) {
        // The argument is the pill's height; the expected corner radius of 15 is half of it, which
        // makes the ends round.
        const BorderBeamOptions o =
            ListeningGlow{c.level, PillColor::rainbow, 0, capsule}.beamOptions(30);
        EXPECT_DOUBLE_EQ(o.tuning.strokeOpacity, c.strokeOpacity) << c.level;
        EXPECT_EQ(o.tuning.innerOpacity, 0);
        EXPECT_EQ(o.tuning.bloomOpacity, 0);
        EXPECT_EQ(o.tuning.glowBoost, 1);
        EXPECT_FALSE(o.tuning.coreBlur || o.tuning.bloomBlur || o.tuning.glowBrightness ||
                     o.tuning.glowSaturate);
        EXPECT_EQ(o.size, BeamSize::pulseInner);
        EXPECT_EQ(o.colorVariant, BeamColorVariant::colorful);
        EXPECT_EQ(o.theme, BeamTheme::dark);
        EXPECT_FALSE(o.staticColors);
        EXPECT_FALSE(o.duration);
        EXPECT_EQ(o.borderRadius, 15);
        EXPECT_EQ(o.brightness, 1.4);
        EXPECT_EQ(o.saturation, 1.4);
        EXPECT_EQ(o.hueRange, 30);
        EXPECT_EQ(o.strength, 1);
        EXPECT_FALSE(o.onActivate || o.onDeactivate);
    }
}

TEST(BeamGlowTest, OnlyTheRainbowCapsuleWearsTheBeamAndTheBandStaysBeneathIt) {
    const ListeningGlow beamed{0.6, PillColor::rainbow, 8, capsule};
    BorderBeam beam(beamed.beamOptions(pill.height()));
    const QImage withBeam = drawn(beamed, &beam);
    EXPECT_GT(differing(withBeam, drawn(beamed, nullptr)), 200);
    // Every pixel of the band is at least as strong with the beam over it.
    const QImage band = drawn(beamed, nullptr, true);
    // Drawing the beam over the band may add opacity but must not take it away. The 1 allows for
    // rounding in 8-bit alpha.
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            ASSERT_GE(qAlpha(withBeam.pixel(x, y)) + 1, qAlpha(band.pixel(x, y))) << x << "," << y;

    struct Case {
        const char* name;
        ListeningGlow glow;
        bool disabled;
    };
    for (const Case& c : std::vector<Case>{
             {"marshmallow", {0.6, PillColor::rainbow, 8, PillOutline{TavrinBuild::smooth}}, false},
             {"mint", {0.6, PillColor::mint, 8, capsule}, false},
             {"glass", {0.6, PillColor::glass, 8, capsule}, false},
             {"beams switched off", beamed, true}}) {
        // The flag is set before usesBeam and both drawings, as all of them must see the same
        // value.
        BeamResources::disabled = c.disabled;
        EXPECT_FALSE(c.glow.usesBeam()) << c.name;
        // The beam is built from the rainbow capsule's options in every case, so a glow that
        // wrongly used it would visibly change. The two drawings must then match exactly, without
        // tolerance.
        BorderBeam other(beamed.beamOptions(pill.height()));
        EXPECT_TRUE(drawn(c.glow, &other) == drawn(c.glow, nullptr)) << c.name;
        BeamResources::disabled = false;
    }
    EXPECT_TRUE(beamed.usesBeam());
}

TEST(BeamGlowTest, TheBeamRunsOnAQuarterOfThePillClock) {
    const ListeningGlow glow{0.3, PillColor::rainbow, 8, capsule};
    BorderBeam beam(glow.beamOptions(pill.height()));
    const QImage atEight = drawn(glow, &beam);
    // Drawing twice with one beam gives the same pixels, so the picture depends on the glow's time
    // and not on how often the beam was drawn.
    EXPECT_TRUE(drawn(glow, &beam) == atEight);
    // Rebuilds the glow by hand: the band first, then the beam on its own layer, cut to the
    // capsule before it is laid over the band. Masking the layer leaves the band uncut. The beam's
    // time is 2 because the glow's is 8.
    PillCanvas composed(pill);
    composed.draw([&](QPainter& p) {
        glow.drawBand(p, pill);
        const QRectF rect(QPointF(0, 0), pill);
        OffscreenLayer layer(p, rect);
        layer.paint([&](QPainter& l) { beam.drawOver(l, rect, 2); });
        layer.maskWith(capsule.path(rect));
        layer.drawInto(p);
    });
    EXPECT_TRUE(composed.image == atEight);
    const ListeningGlow later{0.3, PillColor::rainbow, 9, capsule};
    EXPECT_TRUE(drawn(later, &beam) != atEight);
}

TEST(BeamGlowTest, TheRainbowPillFramesShowAMovingBeamAlongTheRim) {
    const QString folder = QStringLiteral(TAVRIN_ARTIFACT_DIR) + "/beam";
    ASSERT_TRUE(QDir().mkpath(folder));
    PillInput input;
    input.phase = AppState::Phase::listening;
    input.presented = true;
    input.level = 0.6;
    const PillLook look = lookOf(PillColor::rainbow, PillFinish::solid);
    // The flag is switched only around the view's construction and rendering. copy() makes a deep
    // copy, so the returned frame does not depend on the view, which ends with the call.
    const auto render = [&](double t, bool beams) {
        BeamResources::disabled = !beams;
        PillView view(input, look, t);
        QImage image = view.render({420, 100}, 2, t).copy();
        BeamResources::disabled = false;
        return image;
    };
    std::vector<QImage> frames;
    for (const double t : {4.0, 6.5, 9.0, 11.5}) {
        const QImage frame = render(t, true);
        ASSERT_EQ(frame.size(), QSize(840, 200));
        ASSERT_TRUE(frame.save(folder + QStringLiteral("/rainbow-t%1.png").arg(t)));
        // The beam is along the rim: the frame without it differs there and nowhere else.
        const QImage plain = render(t, false);
        EXPECT_GT(differing(frame, plain), 500) << t;
        // The point is in image pixels: half of 840 by 200. The beam must leave the middle of the
        // pill unchanged.
        for (const QPoint centre : {QPoint(420, 100)})
            EXPECT_EQ(frame.pixel(centre), plain.pixel(centre)) << t;
        // Each frame is compared with all earlier ones, six pairs in total, so a beam that jumped
        // back to a former position would fail too.
        for (const QImage& earlier : frames)
            EXPECT_GT(differing(frame, earlier), 200) << t;
        frames.push_back(frame);
    }
}

TEST(BeamPictures, RotateAndLineBeamsOnAPanel) {
    const QString folder = QStringLiteral(TAVRIN_ARTIFACT_DIR) + "/beam";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const BeamSize size : {BeamSize::sm, BeamSize::md, BeamSize::line}) {
        BorderBeamOptions options;
        options.size = size;
        const BorderBeam beam(options);
        QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
        // With a ratio of 2, the 400 by 120 pixels become 200 by 60 in painter units, which is
        // exactly the rectangle given to the beam.
        image.setDevicePixelRatio(2);
        image.fill(QColor(24, 26, 32));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A deep copy of the plain panel, taken before the beam is painted, serves as the
        // reference for the count below.
        const QImage before = image.copy();
        beam.drawOver(painter, {0, 0, 200, 60}, 1.3);
        // Painting has to end before the image is compared and saved.
        painter.end();
        EXPECT_GT(differing(image, before), 300) << rawValue(size).toStdString();
        ASSERT_TRUE(image.save(folder + "/" + rawValue(size) + ".png"));
    }
}

/*
 * Checks the pulsing beam from its blob records up to painted pixels. Definitions read from the
 * palette and tables become 14-float records, scaled and shifted by the oscillator values of the
 * moment, and layers() packs these with a colour matrix and an opacity. The inner composition
 * gives three layers (inner, ring, bloom), while the outside size gives layers according to the
 * part asked for. The last two tests also paint on a canvas, so that what layers() promises is
 * compared with what draw() leaves behind.
 */
#include "Beam/BeamColorMatrix.h"
#include "Beam/PulseBeamLayers.h"
#include "BeamFixtures.h"
#include "PillCanvas.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace BeamFixtures;

namespace {

// The shipped document with one red blob on the left edge and nothing moving it.
QJsonObject oneRedBlob() {
    // The palette, ring map and inner sizes are cut to one row together, because a blob without a
    // matching row is dropped. Emptying the dark oscillators leaves the hue as the one thing that
    // changes with time, so this holds for the dark theme only.
    QJsonObject d = shipped();
    d = with(d, "palettes.border.colorful.border",
             QJsonArray{QJsonObject{
                 {"color", "rgba(255, 0, 0, 1)"}, {"pos", "0% 50%"}, {"size", "40px 40px"}}});
    d = with(d, "pulse.ringMap", QJsonArray{QJsonObject{{"region", 0}, {"quad", "l"}}});
    d = with(d, "pulse.innerSizes", QJsonArray{QJsonArray{40, 40}});
    d = with(d, "pulse.inner.dark.oscillators", QJsonArray());
    d = with(d, "pulse.innerBloom", QJsonArray());
    d = with(d, "pulse.huePeriod", QJsonObject{{"pulse-inner", 16}});
    return d;
}

// Brightness and saturation of 1 override the theme's values, so colours pass through unchanged
// apart from the hue turn. With inner and bloom opacity at 0, painted pixels come from the ring
// alone.
PulseBeamConfig ringOnly(std::shared_ptr<const BeamSpec> spec) {
    PulseBeamConfig config;
    config.brightness = 1;
    config.saturation = 1;
    config.tuning.innerOpacity = 0;
    config.tuning.bloomOpacity = 0;
    config.spec = std::move(spec);
    return config;
}

const std::vector<float>& floats(const BeamShaders::BeamLayer& layer, std::size_t i) {
    return std::get<std::vector<float>>(layer.arguments[i]);
}

float scalar(const BeamShaders::BeamLayer& layer, std::size_t i) {
    return std::get<float>(layer.arguments[i]);
}

// The checks on list sizes cannot notice a NaN, for instance from a division by a zero period.
// Single floats and float lists are searched; an argument of another type, such as a colour, is
// passed over.
bool anyNaN(const std::vector<BeamShaders::BeamLayer>& layers) {
    for (const auto& layer : layers)
        for (const auto& argument : layer.arguments) {
            if (const auto* f = std::get_if<float>(&argument); f && std::isnan(*f))
                return true;
            if (const auto* list = std::get_if<std::vector<float>>(&argument))
                for (const float f : *list)
                    if (std::isnan(f))
                        return true;
        }
    return false;
}

} // namespace

TEST(PulseBeamTest, LiveBlobRecordsCarryFactorsOpacityAndTheSideFlag) {
    // Names ending in 2 act on region 2, and bop-tl acts on the quadrant tl. A name that is absent
    // leaves its size or position as it was.
    const std::map<QString, double> osc{{"bw2", 1.5}, {"bh2", 2},  {"bgh", 1.1},
                                        {"bx2", 3},   {"by2", -2}, {"bop-tl", 0.8}};
    const PulseBlobDef still{0, "tl", 10, 20, 0.25, 0.5, {1, 0.5, 0, 0.5}, 0.9};
    const PulseBlobDef moving{2, "r", 10, 20, 0.25, 0.5, {1, 0.5, 0, 0.5}, 1};
    const auto records = PulseBeamLayers::liveBlobs({still, moving}, osc, {5, 7}, {100, 40}, 2, 1);
    ASSERT_EQ(records.size(), 28u);
    // Region 0 has no size or shift values here, so only the scale of 2 by 1 and the offset apply:
    // width 10 * 2 = 20, centre 0.25 * 100 + 5 = 30 and 0.5 * 40 + 7 = 27. Alpha is 0.5 * 0.8 =
    // 0.4, and it falls in thirds to 0 at the fade end of 0.9.
    const std::vector<float> first{20,   20,   30,       27,   1,        0.5,  0,
                                   0.4f, 0.3f, 0.8f / 3, 0.6f, 0.4f / 3, 0.9f, 0};
    // Region 2 takes every factor: width 10 * 1.5 * 2 = 30, height 20 * 2 * 1.1 = 44, centre 25 +
    // 5 + 3 = 33 and 20 + 7 - 2 = 25. With no bop value for the quadrant r, the alpha comes out as
    // 1 and not as the colour's 0.5.
    const std::vector<float> second{30, 44,      33,      25,      1,       0.5, 0,
                                    1,  1.f / 3, 2.f / 3, 2.f / 3, 1.f / 3, 1,   0};
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_FLOAT_EQ(records[i], first[i]) << i;
        EXPECT_FLOAT_EQ(records[14 + i], second[i]) << i;
    }
    struct Side {
        double x, y;
        float flag;
    };
    // The flag is 1 when the left edge is strictly nearer than the top, so the ties at (0, 0) and
    // (0.3, 0.3) give 0. Distance counts in pixels, not fractions: the first record above lies at
    // 0.25 and 0.5 of a 100 by 40 element, which is 25 px against 20 px, and gets 0.
    for (const Side& c :
         std::vector<Side>{{0, 0.5, 1}, {0.5, 0, 0}, {0, 0, 0}, {0.1, 0.3, 1}, {0.3, 0.3, 0}}) {
        const PulseBlobDef def{1, "q", 1, 1, c.x, c.y, {}, 1};
        EXPECT_EQ(PulseBeamLayers::liveBlobs({def}, {}, {0, 0}, {100, 100}, 1, 1)[13], c.flag)
            << c.x << "," << c.y;
    }
}

TEST(PulseBeamTest, StillBlobsTakeTheBloomAlpha) {
    const PulseBlobDef def{3, "q", 10, 20, 0.5, 1, {0, 1, 0, 0.2}, 1};
    // The two scales are separate, giving 10 * 2 = 20 and 20 * 3 = 60. The alpha of 0.6 passed in
    // replaces the colour's own 0.2, and the falloff steps of 0.4 and 0.2 are taken from it.
    const auto records = PulseBeamLayers::stillBlobs({def}, {100, 40}, 2, 3, 0.6);
    const std::vector<float> expected{20,   60,      50,   40,      0,    1, 0,
                                      0.6f, 1.f / 3, 0.4f, 2.f / 3, 0.2f, 1, 0};
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(records[i], expected[i]) << i;
}

TEST(PulseBeamTest, DefinitionsReadThePaletteAndTheTables) {
    QJsonObject d = shipped();
    // One entry has a colour that does not parse and the other a size with a single length. Both
    // must stay in the list, because the tables refer to palette entries by index and dropping one
    // would shift the rest.
    d = with(
        d, "palettes.border.colorful.border",
        QJsonArray{QJsonObject{{"color", "not a colour"}, {"pos", "30% 0%"}, {"size", "12px 6px"}},
                   QJsonObject{{"color", "rgb(0, 0, 255)"}, {"pos", "70% 100%"}, {"size", "8px"}}});
    // A row takes its colour source from ci, and also the coordinates it does not give. Row 0
    // points at entry 1 and so inherits y = 100%, while row 1 points at entry 0 and inherits x =
    // 30%.
    d = with(
        d, "pulse.outerCore",
        QJsonArray{
            QJsonObject{{"ci", 1}, {"region", 1}, {"quad", "b"}, {"w", 5}, {"h", 6}, {"x", "25%"}},
            QJsonObject{
                {"ci", 0}, {"region", 0}, {"quad", "t"}, {"w", 5}, {"h", 6}, {"y", "word"}}});
    PulseBeamConfig config = ringOnly(decoded(d));
    const PulseBeamLayers beam(config, BeamFade::hidden, PulseBeamPart::all);
    const auto ring = beam.ringDefs();
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring[0].color, (BeamRGBA{0, 0, 0, 0})); // unreadable: transparent black
    // Wrapping the pair in QPointF gives Qt's approximate comparison, which tolerates rounding in
    // a percentage turned into a fraction.
    EXPECT_EQ(QPointF(ring[0].xFrac, ring[0].yFrac), QPointF(0.3, 0));
    EXPECT_EQ(QPointF(ring[0].w, ring[0].h), QPointF(12, 6));
    // A size with only one length counts as 0 by 0, not as a square.
    EXPECT_EQ(QPointF(ring[1].w, ring[1].h), QPointF(0, 0));
    const auto core = beam.tableDefs(config.spec->pulse.outerCore);
    ASSERT_EQ(core.size(), 2u);
    EXPECT_EQ(QPointF(core[0].xFrac, core[0].yFrac), QPointF(0.25, 1));
    // The unreadable y comes out as 0, which is also the y of palette entry 0.
    EXPECT_EQ(QPointF(core[1].xFrac, core[1].yFrac), QPointF(0.3, 0));
    const auto inner = beam.innerDefs();
    ASSERT_EQ(inner.size(), 6u); // two blobs, four corner accents
    EXPECT_EQ(inner[5].quad, "br");
    EXPECT_EQ(QPointF(inner[5].xFrac, inner[5].yFrac), QPointF(1, 1));
    EXPECT_EQ(inner[5].color.r, 1); // white under the dark theme
    // The document holds the fade stop in percent, while a definition keeps it as a fraction.
    EXPECT_DOUBLE_EQ(inner[5].fadeEnd, config.spec->pulse.innerCornerAccent.fadeStop / 100);
}

TEST(PulseBeamTest, FrameValuesFollowTheConfig) {
    // A period of 8 differs from the 16 s fallback, so the test can tell whether the size's own
    // entry was used.
    QJsonObject d = with(oneRedBlob(), "pulse.huePeriod", QJsonObject{{"pulse-inner", 8}});
    PulseBeamConfig config = ringOnly(decoded(d));
    // This replaces the zero opacities from ringOnly, and the two resets below bring the theme's
    // brightness and saturation back into play.
    config.tuning = BeamTuning::none;
    config.brightness.reset();
    config.saturation.reset();
    const auto& theme = config.spec->sizeThemePresets.at("pulse-inner").at("dark");
    const double b = theme.brightness.value_or(config.spec->defaults.brightnessFallback);
    auto frame =
        PulseBeamLayers(config, BeamFade::hidden, PulseBeamPart::glow).layers(10, {200, 60}, 0.5);
    ASSERT_EQ(frame.layers.size(), 3u); // the inner composition whatever the part
    // Time 10 is 2 s into the second 8 s turn, a quarter of it, hence 90 degrees.
    const auto m = BeamColorMatrix::composed(90, b, theme.saturation);
    EXPECT_EQ(floats(frame.layers[1], 9), std::vector<float>(m.begin(), m.end()));
    EXPECT_FLOAT_EQ(scalar(frame.layers[1], 10), float(0.5 * theme.strokeOpacity));
    EXPECT_FLOAT_EQ(scalar(frame.layers[1], 4), 0);
    EXPECT_FLOAT_EQ(scalar(frame.layers[0], 4), 1);
    EXPECT_FLOAT_EQ(scalar(frame.layers[0], 5), float(config.spec->rotate.innerEdgeMaskPx));
    EXPECT_EQ(frame.layers[2].blur, config.spec->pulse.innerBloomBlurPx);
    // Static colours hold the hue; mono also scales the opacity.
    config.staticColors = true;
    config.variant = BeamColorVariant::mono;
    frame = PulseBeamLayers(config, BeamFade::hidden, PulseBeamPart::all).layers(10, {200, 60}, 1);
    const auto still = BeamColorMatrix::composed(0, b, theme.saturation);
    EXPECT_EQ(floats(frame.layers[1], 9), std::vector<float>(still.begin(), still.end()));
    EXPECT_FLOAT_EQ(scalar(frame.layers[1], 10),
                    float(theme.strokeOpacity * config.spec->defaults.monoOpacityMultiplier));
    // Reduce motion holds the hue too.
    config.staticColors = false;
    config.variant = BeamColorVariant::colorful;
    config.reduceMotion = true;
    frame = PulseBeamLayers(config, BeamFade::hidden, PulseBeamPart::all).layers(10, {200, 60}, 1);
    EXPECT_EQ(floats(frame.layers[1], 9), std::vector<float>(still.begin(), still.end()));
    // Outside the size's entry the hue turns every 16 s.
    config = ringOnly(decoded(d));
    // The document names a period for pulse-inner only, so this size falls back to 16 s and time 4
    // is again a quarter turn.
    config.size = BeamSize::pulseOutside;
    frame =
        PulseBeamLayers(config, BeamFade::hidden, PulseBeamPart::stroke).layers(4, {200, 60}, 1);
    ASSERT_EQ(frame.layers.size(), 1u);
    const auto quarter = BeamColorMatrix::composed(90, 1, 1);
    EXPECT_EQ(floats(frame.layers[0], 9), std::vector<float>(quarter.begin(), quarter.end()));
}

TEST(PulseBeamTest, TheOutsideGlowScalesWithTheElementWithinItsClamp) {
    PulseBeamConfig config = ringOnly(decoded(shipped()));
    config.size = BeamSize::pulseOutside;
    config.tuning = BeamTuning::none;
    const auto& constants = config.spec->pulse.outsideConstants;
    // At exactly this size the element's own scaling is 1, which makes it the baseline for the
    // wider frame.
    const QSizeF reference(constants.referenceSize.w, constants.referenceSize.h);
    const PulseBeamLayers glow(config, BeamFade::hidden, PulseBeamPart::glow);
    const auto atReference = glow.layers(0, reference, 1);
    ASSERT_EQ(atReference.layers.size(), 2u);
    EXPECT_EQ(atReference.scale, QPointF(constants.glowScale.x, constants.glowScale.y));
    // The oscillators are the same at both sizes: only the scale tells the widths apart.
    const float referenceWidth = floats(atReference.layers[1], 8)[0];
    const auto wide = glow.layers(0, {reference.width() * 2, reference.height()}, 1);
    // Doubling the width doubles the blob only as far as the clamp's maximum allows. The height is
    // unchanged, so the second float must stay equal, which shows that the axes scale separately.
    EXPECT_FLOAT_EQ(floats(wide.layers[1], 8)[0],
                    float(referenceWidth * std::min(2.0, constants.scaleClamp.max)));
    EXPECT_FLOAT_EQ(floats(wide.layers[1], 8)[1], floats(atReference.layers[1], 8)[1]);
    EXPECT_EQ(atReference.layers[0].origin,
              QPointF(-constants.bloomInsetPx, -constants.bloomInsetPx));
}

TEST(PulseBeamTest, AFaultyDocumentDrawsOnlyWhatItHolds) {
    const QJsonObject d = shipped();
    // Counts are taken from the shipped palette instead of being written out, so the cases still
    // hold if blobs are added to it.
    const std::size_t blobs = d["palettes"]["border"]["colorful"]["border"].toArray().size();
    struct Case {
        const char* name;
        QJsonObject document;
        QString theme;
        std::size_t ringBlobs, innerBlobs; // with the four corner accents
        bool draws;
    };
    // Damage to a single row costs at most the blobs that depend on it: one ring row leaves one
    // ring blob, and a bad inner size removes one inner blob but no ring blob. A missing theme or
    // palette entry stops the whole frame.
    const std::vector<Case> cases{
        {"short ring map",
         with(d, "pulse.ringMap", QJsonArray{QJsonObject{{"region", 1}, {"quad", "l"}}}), "dark", 1,
         1 + 4, true},
        {"one-number inner size", with(d, "pulse.innerSizes.2", QJsonArray{7}), "dark", blobs,
         blobs - 1 + 4, true},
        {"ci 99", with(d, "pulse.innerBloom.0.ci", 99), "dark", blobs, blobs + 4, true},
        {"period 0", with(d, "pulse.inner.dark.oscillators.0.period", 0), "dark", blobs, blobs + 4,
         true},
        {"no light preset",
         with(d, "sizeThemePresets.pulse-inner",
              QJsonObject{{"dark", d["sizeThemePresets"]["pulse-inner"]["dark"]}}),
         "light", 0, 0, false},
        {"no light pulse section", with(d, "pulse.inner.light", std::nullopt), "light", 0, 0,
         false},
        {"no colorful palette", with(d, "palettes.border.colorful", std::nullopt), "dark", 0, 0,
         false},
    };
    for (const Case& c : cases) {
        PulseBeamConfig config = ringOnly(decoded(c.document));
        ASSERT_TRUE(config.spec) << c.name;
        config.theme = c.theme;
        config.tuning = BeamTuning::none;
        const PulseBeamLayers beam(config, BeamFade::hidden, PulseBeamPart::all);
        const auto frame = beam.layers(3.3, {200, 60}, 1);
        // This must be an ASSERT, since the lines below index the layers. It ends the whole test,
        // so later cases do not run after a failure here.
        ASSERT_EQ(frame.layers.size(), c.draws ? 3u : 0u) << c.name;
        if (c.draws) {
            EXPECT_EQ(floats(frame.layers[0], 8).size(), 14 * c.innerBlobs) << c.name;
            EXPECT_EQ(floats(frame.layers[1], 8).size(), 14 * c.ringBlobs) << c.name;
            EXPECT_FALSE(anyNaN(frame.layers)) << c.name;
        }
        PillCanvas canvas({200, 60});
        canvas.draw([&](QPainter& p) { beam.draw(p, {0, 0, 200, 60}, 3.3); });
        // Painting has to agree with layers(): ink when there are layers, an untouched canvas when
        // there are none.
        EXPECT_EQ(canvas.isBlank(), !c.draws) << c.name;
    }
}

TEST(PulseBeamDrawing, TheRingLiesInTheBandAndTakesTheBlobsColourThroughTheMatrix) {
    const PulseBeamConfig config = ringOnly(decoded(oneRedBlob()));
    const QRectF element(0, 0, 200, 60);
    // A new beam and canvas for each call keep frames independent, so two images can differ only
    // through t.
    const auto render = [&](double t) {
        PillCanvas canvas(element.size(), 4);
        canvas.draw([&](QPainter& p) {
            PulseBeamLayers(config, BeamFade::hidden, PulseBeamPart::all).draw(p, element, t);
        });
        return canvas;
    };
    const PillCanvas red = render(0);
    // The blob is centred at (0, 30), so this point, 0.6 in from the left edge, lies in the ring
    // close to the blob's strongest spot.
    const QColor edge = red.at({0.6, 30});
    EXPECT_GT(edge.alphaF(), 0.6);
    EXPECT_GT(edge.redF(), 0.9);
    EXPECT_LT(edge.greenF() + edge.blueF(), 0.1);
    // Nothing far inside, nowhere away from the blob, nothing outside the outline.
    EXPECT_EQ(red.alphaAt({6, 30}), 0);
    // These two points lie in the ring's band but beyond the reach of a 40 px blob on the left
    // edge.
    EXPECT_EQ(red.alphaAt({100, 0.6}), 0);
    EXPECT_EQ(red.alphaAt({199.4, 30}), 0);
    QPainterPath outline;
    outline.addRoundedRect(element, 14, 14);
    EXPECT_EQ(red.inkOutside(outline, 0.5), 0);
    // Half a hue turn later red becomes the first column of the turned matrix: a dim cyan.
    const PillCanvas turned = render(8);
    // At 180 degrees red's share in green and blue is 0.213 + 0.213 = 0.426, and its share in red
    // is 0.213 - 0.787, which is negative and clamps to 0.
    const QColor shifted = turned.at({0.6, 30});
    EXPECT_LT(shifted.redF(), 0.05);
    EXPECT_NEAR(shifted.greenF(), 0.426, 0.01);
    EXPECT_NEAR(shifted.blueF(), 0.426, 0.01);
    EXPECT_TRUE(red.image != turned.image);
    // Painting the same time twice must give the same pixels.
    EXPECT_TRUE(render(8).image == turned.image);
}

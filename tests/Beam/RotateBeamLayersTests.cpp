/*
 * Checks the rotating beam in three steps: the helpers that flatten palette blobs and stops into
 * floats, the arguments layers() packs for its three layers, and the image draw() paints. Expected
 * values are mostly read from the same decoded document, so they follow the shipped numbers, while
 * the argument indexes are fixed here and must move with the packing order.
 */
#include "Beam/BeamColorMatrix.h"
#include "Beam/RotateBeamLayers.h"
#include "BeamFixtures.h"
#include "PillCanvas.h"

#include <gtest/gtest.h>

using namespace BeamFixtures;

namespace {

// A duration of 10 makes phases easy to read off, since time 7.5 is phase 0.75.
RotateBeamConfig configOf(std::shared_ptr<const BeamSpec> spec, BeamSize size = BeamSize::md) {
    RotateBeamConfig config;
    config.size = size;
    config.duration = 10;
    config.spec = std::move(spec);
    return config;
}

template <typename T> const T& arg(const BeamShaders::BeamLayer& layer, std::size_t i) {
    return std::get<T>(layer.arguments[i]);
}

std::vector<float> listOf(const std::array<float, 9>& m) {
    return {m.begin(), m.end()};
}

} // namespace

TEST(RotateBeamTest, BlobFloatsLeaveOutUnreadableColoursAndRoundScaledSizes) {
    // Eight floats come out per blob: size, centre as fractions, then colour with alpha. The entry
    // with the unreadable colour adds none, so the third blob starts at float 8. Its position has
    // one number only and is read as 0, 0.
    const std::vector<BeamSpec::GradientBlob> blobs{{"rgb(255, 0, 0)", "10% 20%", "13px 7px"},
                                                    {"nonsense", "50% 50%", "10px 10px"},
                                                    {"rgba(0, 255, 0, 0.5)", "40%", "12.5px 3px"}};
    const auto plain = RotateBeamConfig::blobFloats(blobs, 1, std::nullopt);
    const std::vector<float> expected{13, 7, 0.1f, 0.2f, 1, 0, 0, 1, 12.5f, 3, 0, 0, 0, 1, 0, 0.5f};
    EXPECT_EQ(plain, expected);
    // Sizes are rounded once they are scaled, whereas 12.5 stayed as it was at scale 1. The 0.3
    // replaces each blob's own alpha.
    const auto scaled = RotateBeamConfig::blobFloats(blobs, 1.5, 0.3);
    ASSERT_EQ(scaled.size(), 16u);
    EXPECT_EQ(scaled[0], 20); // 19.5 rounds away from zero
    EXPECT_EQ(scaled[1], 11); // 10.5 likewise
    EXPECT_EQ(scaled[8], 19); // 18.75
    EXPECT_FLOAT_EQ(scaled[7], 0.3f);
    EXPECT_FLOAT_EQ(scaled[15], 0.3f);
}

TEST(RotateBeamTest, StopsFlattenToPositionAndValue) {
    // Positions go from percent to fractions. A third number in a stop is ignored, and a stop with
    // a single number is left out.
    EXPECT_EQ(RotateBeamConfig::flattenStops({{25, 0.8}, {25, 0.8, 3}, {5}}),
              (std::vector<float>{0.25f, 0.8f, 0.25f, 0.8f}));
    EXPECT_TRUE(RotateBeamConfig::flattenStops({}).empty());
}

TEST(RotateBeamTest, LayersTakeTheirArgumentsFromTheDocument) {
    const auto spec =
        decoded(with(shipped(), "sizeThemePresets.md.dark.innerShadow", QJsonValue("#000")));
    RotateBeamConfig config = configOf(spec);
    const auto& theme = spec->sizeThemePresets.at("md").at("dark");
    const double b = theme.brightness.value_or(spec->defaults.brightnessFallback);
    // After a hundred full turns, 1007.5 leaves 7.5 of 10, so the phase must still come out as
    // 0.75 at a large time.
    auto layers = RotateBeamLayers(config, BeamFade::hidden).layers(1007.5, {200, 60}, 0.5);
    ASSERT_EQ(layers.size(), 3u);
    for (const auto& layer : layers)
        EXPECT_FLOAT_EQ(arg<float>(layer, 1), 0.75f); // the phase
    // Argument 4 tells the shader which layer it paints: 1 for the inner one, 0 for the stroke and
    // 2 for the bloom, in drawing order.
    EXPECT_EQ(arg<float>(layers[0], 4), 1);
    EXPECT_EQ(arg<float>(layers[1], 4), 0);
    EXPECT_EQ(arg<float>(layers[2], 4), 2);
    EXPECT_FLOAT_EQ(arg<float>(layers[0], 5), float(spec->rotate.innerEdgeMaskPx));
    EXPECT_FLOAT_EQ(arg<float>(layers[1], 11), float(0.5 * theme.strokeOpacity));
    EXPECT_EQ(layers[2].blur, spec->rotate.bloomBlurPx);
    EXPECT_EQ(arg<std::vector<float>>(layers[0], 9),
              RotateBeamConfig::flattenStops(spec->rotate.beamMaskStops));
    EXPECT_EQ(arg<float>(layers[0], 13), float(spec->rotate.innerShadowBlur.md));
    const auto shadow = arg<BeamShaders::Color>(layers[0], 12);
    EXPECT_EQ(shadow.a, 0);                 // "#000" does not read: transparent
    EXPECT_EQ(arg<float>(layers[1], 8), 0); // dark: white stops
    // The hue swings between -hueRange and +hueRange; the bloom's matrix stays still.
    const double swing = hueSwing(1007.5, spec->defaults.rotateHueShiftPeriod);
    EXPECT_EQ(arg<std::vector<float>>(layers[1], 10),
              listOf(BeamColorMatrix::composed(60 * swing - 30, b, theme.saturation)));
    EXPECT_EQ(arg<std::vector<float>>(layers[2], 10),
              listOf(BeamColorMatrix::composed(0, b, theme.saturation)));

    config.staticColors = true;
    config.variant = BeamColorVariant::mono;
    layers = RotateBeamLayers(config, BeamFade::hidden).layers(3, {200, 60}, 1);
    // Static colours replace the matrix of the inner layer and the stroke by the identity, but the
    // bloom keeps the theme's brightness and saturation.
    EXPECT_EQ(arg<std::vector<float>>(layers[0], 10), listOf(BeamColorMatrix::identity));
    EXPECT_EQ(arg<std::vector<float>>(layers[1], 10), listOf(BeamColorMatrix::identity));
    EXPECT_EQ(arg<std::vector<float>>(layers[2], 10),
              listOf(BeamColorMatrix::composed(0, b, theme.saturation)));
    EXPECT_FLOAT_EQ(arg<float>(layers[1], 11),
                    float(spec->defaults.monoOpacityMultiplier * theme.strokeOpacity));
    // Float 7 is the alpha of the first inner blob, which mono takes from the document.
    EXPECT_FLOAT_EQ(arg<std::vector<float>>(layers[0], 6)[7],
                    float(spec->rotate.innerGradientDerivation.monoAlpha));

    // The small size has no inner edge mask and uses its own mask stops and shadow blur.
    const auto small =
        RotateBeamLayers(configOf(spec, BeamSize::sm), BeamFade::hidden).layers(3, {200, 60}, 1);
    EXPECT_EQ(arg<float>(small[0], 5), 0);
    EXPECT_EQ(arg<std::vector<float>>(small[0], 9),
              RotateBeamConfig::flattenStops(spec->rotate.smallMaskStops));
    EXPECT_EQ(arg<float>(small[0], 13), float(spec->rotate.innerShadowBlur.sm));
    EXPECT_EQ(arg<float>(small[1], 8), 0);
}

TEST(RotateBeamTest, AMissingEntryDrawsNothing) {
    const QJsonObject d = shipped();
    for (const char* path :
         {"palettes.small.ocean", "rotate.whiteGradientStops.light", "sizeThemePresets.sm.light"}) {
        // Size, variant and theme must match the removed paths; with another choice the missing
        // entry would not be looked up and the beam would draw.
        RotateBeamConfig config = configOf(decoded(with(d, path, std::nullopt)), BeamSize::sm);
        config.variant = BeamColorVariant::ocean;
        config.theme = "light";
        EXPECT_TRUE(RotateBeamLayers(config, BeamFade::hidden).layers(1, {200, 60}, 1).empty())
            << path;
    }
}

TEST(RotateBeamDrawing, AFrozenTimeDrawsTheSameFrameAtFullStrength) {
    const RotateBeamLayers beam(configOf(decoded(shipped())), BeamFade::hidden);
    const QRectF element(0, 0, 200, 60);
    // The beam is shared between calls, so equal images also show that drawing leaves no state
    // behind that alters a later frame.
    const auto render = [&](double t) {
        PillCanvas canvas(element.size());
        canvas.draw([&](QPainter& p) { beam.draw(p, element, t); });
        return canvas.image;
    };
    const QImage first = render(2.5);
    // The blank canvas must have the same size as the rendered one, or the images would differ
    // even if nothing had been drawn.
    EXPECT_FALSE(PillCanvas{element.size()}.image == first); // hidden fade, yet drawn
    EXPECT_TRUE(render(2.5) == first);
    EXPECT_TRUE(render(3.5) != first);
}

/*
 * Checks how a line beam turns a decoded document, a config and one frame's values into float
 * lists and shader layers. The first two tests feed hand-made numbers to lineStopPairs and the
 * blob builders, so a failure there points at the arithmetic. The later ones ask for whole frames
 * through layers() and read single arguments by index, which ties them to the order in which those
 * arguments are packed. Documents start as the shipped one and may be altered path by path before
 * they are decoded.
 */
#include "Beam/BeamColorMatrix.h"
#include "Beam/LineBeamLayers.h"
#include "BeamFixtures.h"

#include <gtest/gtest.h>

using namespace BeamFixtures;

namespace {

// The duration of 4 and the hue range of 20 are repeated as plain numbers in the expectations
// below, so a change here has to be made there too.
LineBeamConfig configOf(std::shared_ptr<const BeamSpec> spec) {
    LineBeamConfig config;
    config.duration = 4;
    config.hueRange = 20;
    config.spec = std::move(spec);
    return config;
}

// std::get throws if the argument holds another type, but the index itself is not range-checked,
// so a caller must know that the argument exists.
template <typename T> const T& arg(const BeamShaders::BeamLayer& layer, std::size_t i) {
    return std::get<T>(layer.arguments[i]);
}

// Blob i of a 14-float list: (width, height, centre x, centre y, alpha).
std::array<float, 5> blobAt(const std::vector<float>& list, std::size_t i) {
    // Floats 4 to 7 are the colour with alpha last, and 8 to 13 are the three falloff pairs, so
    // blob 1 starts at float 14.
    return {list[14 * i], list[14 * i + 1], list[14 * i + 2], list[14 * i + 3], list[14 * i + 7]};
}

const BeamAnimation::LineFrameValues unit{0.5, 1, 1, 1, 1, 1};

} // namespace

TEST(LineBeamTest, TheStopRuleTurnsStopsIntoThreeFalloffPairs) {
    struct Case {
        std::vector<std::pair<double, double>> stops;
        std::array<float, 6> pairs;
    };
    // One or two stops fall in a straight line from the first alpha to 0, which is reached at 1 or
    // at the second stop's position: 0.6 over a length of 0.9 gives 0.4 at 0.3 and 0.2 at 0.6.
    // Three stops keep the second and add a point halfway to the third with half the alpha, so
    // 0.25 at 0.5. With five, the second and third stay and the fourth lends only its position,
    // where alpha becomes 0.
    for (const Case& c :
         std::vector<Case>{{{{0, 0.6}}, {1.f / 3, 0.4f, 2.f / 3, 0.2f, 1, 0}},
                           {{{0, 0.6}, {0.9, 0.1}}, {0.3f, 0.4f, 0.6f, 0.2f, 0.9f, 0}},
                           {{{0, 0.6}, {0.2, 0.5}, {0.8, 0.3}}, {0.2f, 0.5f, 0.5f, 0.25f, 0.8f, 0}},
                           {{{0, 0.6}, {0.2, 0.5}, {0.4, 0.3}, {0.7, 0.2}, {0.9, 0.1}},
                            {0.2f, 0.5f, 0.4f, 0.3f, 0.7f, 0}}}) {
        const auto pairs = lineStopPairs(c.stops);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(pairs[i], c.pairs[i]) << c.stops.size() << " stops, float " << i;
    }
}

TEST(LineBeamTest, BlobsSitOnTheBottomEdge) {
    QJsonObject d = shipped();
    // Offsets of 5 and -5 both have to land at 60 - 5 = 55, since an inner blob rises from the
    // edge by the size of its offset, whatever the sign.
    d = with(
        d, "palettes.lineInner.colorful",
        QJsonArray{
            QJsonObject{{"color", "rgb(255, 0, 0)"},
                        {"sizeW", 10},
                        {"sizeH", 4},
                        {"offsetX", 2},
                        {"offsetY", 5}},
            QJsonObject{
                {"color", "nope"}, {"sizeW", 10}, {"sizeH", 4}, {"offsetX", 0}, {"offsetY", 0}},
            QJsonObject{{"color", "transparent"},
                        {"sizeW", 10},
                        {"sizeH", 4},
                        {"offsetX", 0},
                        {"offsetY", -5}}});
    // For the stroke the sign counts: -5 puts the centre at 55 and 5 puts it at 65.
    d = with(d, "palettes.line.colorful.dark",
             QJsonArray{QJsonObject{{"color", "rgb(0, 0, 255)"},
                                    {"sizeW", 10},
                                    {"sizeH", 4},
                                    {"offsetX", 0},
                                    {"offsetY", -5}},
                        QJsonObject{{"color", "rgb(0, 0, 255)"},
                                    {"sizeW", 10},
                                    {"sizeH", 4},
                                    {"offsetX", 0},
                                    {"offsetY", 5}}});
    // The highlight is defined for dark alone, which lets the light theme check at the end count
    // nothing but palette blobs.
    d = with(d, "line.whiteHighlight",
             QJsonObject{{"dark", QJsonObject{{"w", 40},
                                              {"h", 6},
                                              {"yOffset", -1},
                                              {"stops", QJsonArray{QJsonArray{0, 0.9},
                                                                   QJsonArray{50, 0.4}}}}}});
    // An entry with xPct is placed along the full width, so 50 means 150 of 300. One without it
    // follows the beam's own x of 100.
    d = with(
        d, "line.bloomGradients.colorful.dark",
        QJsonArray{
            QJsonObject{{"xPct", 50},
                        {"yOffPx", 2},
                        {"w", QJsonObject{{"base", 30}, {"mult", "x"}}},
                        {"h", QJsonObject{{"base", 8}, {"mult", "inv-spike"}}},
                        {"stops", QJsonArray{QJsonObject{
                                      {"r", 255}, {"g", 0}, {"b", 0}, {"a", 0.6}, {"pos", 0}}}}},
            QJsonObject{{"yOffPx", 0},
                        {"w", QJsonObject{{"base", 30}, {"mult", "w"}}},
                        {"h", QJsonObject{{"base", 8}, {"mult", "h"}}},
                        {"stops", QJsonArray()}},
            QJsonObject{{"yOffPx", 0},
                        {"w", QJsonObject{{"base", 30}, {"mult", "w"}}},
                        {"h", QJsonObject{{"base", 8}, {"mult", "spike"}}},
                        {"stops", QJsonArray{QJsonObject{
                                      {"r", 0}, {"g", 0}, {"b", 255}, {"a", 0.5}, {"pos", 0}}}}}});
    LineBeamConfig config = configOf(decoded(d));
    const LineBeamLayers beam(config, BeamFade::hidden);
    // The factors 2, 1.5 and 1.2 differ so that a swapped one shows: a 10 by 4 blob becomes 20 by
    // 6, and a bloom height of 8 becomes 9.6 under spike but 8 * (2 - 1.2) = 6.4 under inv-spike.
    const BeamAnimation::LineFrameValues v{0.5, 2, 1.5, 1.2, 1, 1};
    const auto inner = beam.innerBlobs(v, 100, 60);
    ASSERT_EQ(inner.size(), 28u); // the unreadable colour is left out, transparent stays
    EXPECT_EQ(blobAt(inner, 0), (std::array<float, 5>{20, 6, 102, 55, 1}));
    EXPECT_EQ(blobAt(inner, 1), (std::array<float, 5>{20, 6, 100, 55, 0}));
    const auto stroke = beam.strokeBlobs(v, 100, 60);
    ASSERT_EQ(stroke.size(), 42u); // the highlight first
    EXPECT_EQ(blobAt(stroke, 0), (std::array<float, 5>{80, 9, 100, 59, 0.9f}));
    EXPECT_EQ(stroke[4], 1); // white
    // Float 12 is the position in the last falloff pair, here the second stop's 50% as a fraction.
    EXPECT_FLOAT_EQ(stroke[12], 0.5f);
    EXPECT_EQ(blobAt(stroke, 1)[3], 55);
    EXPECT_EQ(blobAt(stroke, 2)[3], 65);
    const auto bloom = beam.bloomBlobs(v, 100, 300, 60);
    ASSERT_EQ(bloom.size(), 28u); // no stops, no blob
    EXPECT_EQ(blobAt(bloom, 0), (std::array<float, 5>{30, 6.4f, 150, 62, 0.6f}));
    EXPECT_EQ(blobAt(bloom, 1), (std::array<float, 5>{60, 9.6f, 100, 60, 0.5f}));
    // Under the light theme there is no highlight.
    config.theme = "light";
    // as_const selects the lookup that only reads; on a non-const QJsonObject, operator[] inserts
    // a key it does not find.
    EXPECT_EQ(LineBeamLayers(config, BeamFade::hidden).strokeBlobs(v, 100, 60).size(),
              14 * std::as_const(d)["palettes"]["line"]["colorful"]["light"].toArray().size());
}

TEST(LineBeamTest, ColoursSwingUnlessStaticAndOnlyMonoBlursAStaticBloom) {
    const auto spec = decoded(shipped());
    LineBeamConfig config = configOf(spec);
    const auto& theme = spec->sizeThemePresets.at("line").at("dark");
    const double b = theme.brightness.value_or(spec->defaults.brightnessFallback);
    const double r2 = 20 + spec->defaults.lineBloomHueRangeBonus;
    // Time 0 is the low end of the swing, so the expected hues are the negative ranges, with the
    // bloom's wider by its bonus.
    auto layers = LineBeamLayers(config, BeamFade::hidden).layers(0, {200, 60}, 1);
    ASSERT_EQ(layers.size(), 3u);
    const auto m1 = BeamColorMatrix::composed(-20, b, theme.saturation);
    const auto m2 = BeamColorMatrix::composed(-r2, b, theme.saturation);
    EXPECT_EQ(arg<std::vector<float>>(layers[1], 9), std::vector<float>(m1.begin(), m1.end()));
    EXPECT_EQ(arg<std::vector<float>>(layers[2], 9), std::vector<float>(m2.begin(), m2.end()));
    EXPECT_EQ(layers[2].blur, spec->line.bloomBlurPx);
    // Half a period after the low end the swing stands at its high end, +20.
    const double half = spec->defaults.rotateHueShiftPeriod / 2;
    const auto peak = LineBeamLayers(config, BeamFade::hidden).layers(half, {200, 60}, 1);
    const auto top = BeamColorMatrix::composed(20, b, theme.saturation);
    EXPECT_EQ(arg<std::vector<float>>(peak[1], 9), std::vector<float>(top.begin(), top.end()));
    // The mask ellipse stands at the beam's centre on the bottom edge.
    const auto v = BeamAnimation::lineFrameValues(spec->line.keyframes, 0, 4);
    const auto& mask = arg<std::vector<float>>(layers[0], 7);
    EXPECT_FLOAT_EQ(mask[0], float(200 * v.travelX));
    EXPECT_EQ(mask[1], 60);
    EXPECT_EQ(mask[6], 1);

    // Static colours give the identity matrix, so the theme's brightness and saturation drop out
    // along with the hue.
    config.staticColors = true;
    layers = LineBeamLayers(config, BeamFade::hidden).layers(1, {200, 60}, 1);
    const std::vector<float> identity(BeamColorMatrix::identity.begin(),
                                      BeamColorMatrix::identity.end());
    EXPECT_EQ(arg<std::vector<float>>(layers[0], 9), identity);
    EXPECT_EQ(arg<std::vector<float>>(layers[2], 9), identity);
    EXPECT_EQ(layers[2].blur, 0);
    config.variant = BeamColorVariant::mono;
    layers = LineBeamLayers(config, BeamFade::hidden).layers(1, {200, 60}, 1);
    EXPECT_EQ(layers[2].blur, spec->line.monoBloomExtraBlurPx);
}

TEST(LineBeamTest, AMissingEntryOrAShortSoftStopDrawsNothing) {
    const QJsonObject d = shipped();
    // The nullopt cases take a whole entry away, while the last one leaves softStop with a single
    // number. Each must give no layers at all rather than a partial frame.
    for (const auto& [path, value] : std::vector<std::pair<const char*, std::optional<QJsonValue>>>{
             {"palettes.lineInner.colorful", std::nullopt},
             {"line.bloomGradients.colorful.dark", std::nullopt},
             {"sizePresets.line", std::nullopt},
             {"line.beamMaskEllipse.softStop", QJsonArray{50}}}) {
        const LineBeamLayers beam(configOf(decoded(with(d, path, value))), BeamFade::hidden);
        EXPECT_TRUE(beam.layers(1, {200, 60}, 1).empty()) << path;
    }
}

/*
 * Builds the three blob layers of a light moving along an element's bottom edge. For a given time
 * the keyframes yield one set of travel, size and spike values, which the masks and the blob lists
 * share, so everything moves together. The document supplies palettes and presets; if a needed
 * entry is missing, nothing is drawn and a fault is reported. Each blob becomes 14 floats in a
 * fixed order, and those lists go to the shader with a colour matrix, an opacity and a blur.
 */
#include "Beam/LineBeamLayers.h"

#include "Beam/BeamColorMatrix.h"
#include "Beam/RotateBeamLayers.h"
#include "Orb/OrbEngine.h"

#include <cmath>

namespace {

// Gives null for a missing key instead of inserting one. The pointer leads into the map, so it is
// good only while the spec that owns the map lives.
template <typename T> const T* entry(const std::map<QString, T>& map, const QString& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Writes one blob as 14 floats: size, centre, colour with alpha, then three falloff pairs. The
// blobs lie end to end without separators, so a change in order or count shifts all that follow.
void appendBlob(std::vector<float>& out, double w, double h, double x, double y,
                const BeamRGBA& color, const std::array<float, 6>& pairs) {
    for (const double f : {w, h, x, y, color.r, color.g, color.b, color.a})
        out.push_back(float(f));
    out.insert(out.end(), pairs.begin(), pairs.end());
}

// Maps a document multiplier name to this frame's value. The "inv-" names mirror around 1, so a
// spike of 1.3 gives 0.7 and one part shrinks as another grows. An unknown name gives 1, which
// leaves the base size as it is.
double factor(const QString& name, const BeamAnimation::LineFrameValues& v) {
    if (name == "w")
        return v.travelW;
    if (name == "h")
        return v.breathe;
    if (name == "spike")
        return v.spike;
    if (name == "spike2")
        return v.spike2;
    if (name == "inv-spike")
        return 2 - v.spike;
    if (name == "inv-spike2")
        return 2 - v.spike2;
    return 1;
}

// A mask ellipse on the bottom edge at the beam's centre.
std::optional<std::vector<float>> maskOf(const BeamSpec::MaskEllipse& ellipse, double bx, double h,
                                         const BeamAnimation::LineFrameValues& v) {
    // Both numbers of the soft stop are read below. The first is a percentage and is divided by
    // 100; the second is passed on unchanged.
    if (ellipse.softStop.size() < 2)
        return std::nullopt;
    return std::vector<float>{float(bx),
                              float(h),
                              float(ellipse.w * v.travelW),
                              float(ellipse.h * v.breathe),
                              float(ellipse.softStop[0] / 100),
                              float(ellipse.softStop[1]),
                              1};
}

} // namespace

const BeamSpec::ThemeColors* LineBeamConfig::themeConfig() const {
    const auto* themes = entry(spec->sizeThemePresets, QStringLiteral("line"));
    return themes ? entry(*themes, theme) : nullptr;
}

// Reduces a stop list of any length to exactly three pairs, since a blob has room for no more. The
// last pair's alpha is 0 in every case, so a blob always fades out completely.
std::array<float, 6> lineStopPairs(const std::vector<std::pair<double, double>>& stops) {
    const double a = stops.empty() ? 0 : stops[0].second;
    const auto p = [&](std::size_t k) {
        return stops[k].first;
    };
    std::array<double, 6> pairs{};
    switch (stops.size()) {
    case 0:
    case 1:
        // With one stop the alpha falls evenly to the full radius: 0.9 gives (1/3, 0.6), (2/3,
        // 0.3), (1, 0). An empty list gives alpha 0 throughout.
        pairs = {1.0 / 3, 2 * a / 3, 2.0 / 3, a / 3, 1, 0};
        break;
    case 2:
        // The same even fall, ending at the second stop: (0, 0.9), (0.6, 0) gives (0.2, 0.6),
        // (0.4, 0.3), (0.6, 0).
        pairs = {p(1) / 3, 2 * a / 3, 2 * p(1) / 3, a / 3, p(1), 0};
        break;
    case 3:
        // The middle stop is kept and a halfway point added: (0, 1), (0.3, 0.5), (0.7, 0) gives
        // (0.3, 0.5), (0.5, 0.25), (0.7, 0).
        pairs = {p(1), stops[1].second, (p(1) + p(2)) / 2, stops[1].second / 2, p(2), 0};
        break;
    default:
        // Stops past the fourth are ignored, and of the fourth only the position counts.
        pairs = {p(1), stops[1].second, p(2), stops[2].second, p(3), 0};
    }
    std::array<float, 6> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = float(pairs[i]);
    return out;
}

LineBeamLayers::LineBeamLayers(LineBeamConfig config, BeamFade fade)
    : config(std::move(config)), fade(fade) {}

// A frozen time replaces both the clock and the fade, so the same time and size give the same
// picture.
void LineBeamLayers::draw(QPainter& painter, const QRectF& element,
                          std::optional<double> frozenTime) const {
    const double now = OrbClock::sinceOrigin();
    BeamShaders::drawLayers(
        painter, element.topLeft(),
        layers(frozenTime.value_or(now), element.size(), frozenTime ? 1 : fade.opacity(now)));
}

std::vector<BeamShaders::BeamLayer> LineBeamLayers::layers(double t, QSizeF size,
                                                           double fadeLevel) const {
    const double w = size.width(), h = size.height();
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0))
        return {};
    const BeamSpec& spec = *config.spec;
    const QString variant = rawValue(config.variant);
    const auto* theme = config.themeConfig();
    const auto* preset = entry(spec.sizePresets, QStringLiteral("line"));
    const auto* inner = entry(spec.palettes.lineInner, variant);
    const auto* strokes = entry(spec.palettes.line, variant);
    const auto* blooms = entry(spec.line.bloomGradients, variant);
    // The blob builders repeat these lookups and treat a missing entry as an empty list. Checking
    // them here first prevents a beam with only some of its layers.
    const bool complete = theme && preset && inner && strokes && entry(*strokes, config.theme) &&
                          blooms && entry(*blooms, config.theme);
    const auto v = BeamAnimation::lineFrameValues(spec.line.keyframes, t, config.duration);
    // travelX is a fraction of the width: 0.25 on an element 400 wide puts the centre at 100.
    const double bx = w * v.travelX;
    const auto beamMask = maskOf(spec.line.beamMaskEllipse, bx, h, v);
    const auto bloomMask = maskOf(spec.line.bloomMaskEllipse, bx, h, v);
    if (!complete || !beamMask || !bloomMask) {
        BeamSpec::reportFault(QStringLiteral("no line beam: the document lacks its %1 %2 entries")
                                  .arg(variant, config.theme));
        return {};
    }
    const auto& defaults = spec.defaults;
    auto m1 = BeamColorMatrix::identity, m2 = BeamColorMatrix::identity;
    if (!config.staticColors) {
        const double r = config.hueRange;
        const double r2 = r + defaults.lineBloomHueRangeBonus;
        const double b =
            config.brightness.value_or(theme->brightness.value_or(defaults.brightnessFallback));
        const double s = config.saturation.value_or(theme->saturation);
        // Maps a swing of 0, 0.5 and 1 to hue shifts of -r, 0 and r, so a range of 30 covers -30
        // to 30.
        m1 =
            BeamColorMatrix::composed(r * 2 * hueSwing(t, defaults.rotateHueShiftPeriod) - r, b, s);
        // The bloom has its own range and period, so its hue drifts against that of the stroke and
        // the inner glow.
        m2 = BeamColorMatrix::composed(r2 * 2 * hueSwing(t, defaults.lineBloomHueShiftPeriod) - r2,
                                       b, s);
    }
    double blur = spec.line.bloomBlurPx;
    // Static colours replace the usual blur: mono takes its own value and the other variants get
    // none.
    if (config.staticColors)
        blur = config.variant == BeamColorVariant::mono ? spec.line.monoBloomExtraBlurPx : 0;
    const double o = fadeLevel * v.edgeFade * config.strength;
    const double radius = config.borderRadius.value_or(preset->borderRadius);
    const auto layer = [&](double kind, double edge, const std::vector<float>& mask,
                           std::vector<float> blobs, const std::array<float, 9>& matrix,
                           double opacity, double layerBlur) {
        return BeamShaders::BeamLayer{
            QStringLiteral("beamBlobLayer"),
            BeamShaders::blobLayerArguments(size, radius, preset->borderWidth, kind, edge, 1, mask,
                                            std::move(blobs), matrix, opacity),
            QPointF(0, 0), layerBlur > 0 ? layerBlur : 0};
    };
    // Inner glow and stroke share a mask and a matrix, so they keep the same shape and hue; the
    // bloom uses its own.
    return {layer(1, spec.rotate.innerEdgeMaskPx, *beamMask, innerBlobs(v, bx, h), m1,
                  o * theme->innerOpacity, 0),
            layer(0, 0, *beamMask, strokeBlobs(v, bx, h), m1, o * theme->strokeOpacity, 0),
            layer(1, 0, *bloomMask, bloomBlobs(v, bx, w, h), m2, o * theme->bloomOpacity, blur)};
}

// Offsets are taken as distances upward, whatever their sign: 8 and -8 both place the centre 8
// above the bottom edge. Blobs whose colour cannot be read are left out.
std::vector<float> LineBeamLayers::innerBlobs(const BeamAnimation::LineFrameValues& v, double bx,
                                              double height) const {
    std::vector<float> out;
    const auto* blobs = entry(config.spec->palettes.lineInner, rawValue(config.variant));
    for (const auto& blob : blobs ? *blobs : std::vector<BeamSpec::LineBlob>{})
        if (const auto color = BeamRGBA::fromCss(blob.color))
            appendBlob(out, blob.sizeW * v.travelW, blob.sizeH * v.breathe, bx + blob.offsetX,
                       height - std::abs(blob.offsetY), *color, lineStopPairs({{0, color->a}}));
    return out;
}

// The highlight goes into the list before the palette's blobs. Here a positive y offset moves a
// blob below the bottom edge, unlike in innerBlobs.
std::vector<float> LineBeamLayers::strokeBlobs(const BeamAnimation::LineFrameValues& v, double bx,
                                               double height) const {
    std::vector<float> out;
    const BeamSpec& spec = *config.spec;
    if (const auto* light = entry(spec.line.whiteHighlight, config.theme)) {
        std::vector<std::pair<double, double>> stops;
        bool whole = true;
        for (const auto& row : light->stops) {
            whole = whole && row.size() >= 2;
            if (row.size() >= 2)
                stops.emplace_back(row[0] / 100, row[1]);
        }
        // One short row drops the whole highlight, because a partial stop list would give a
        // different falloff. The palette blobs still follow.
        if (!whole)
            BeamSpec::reportFault(
                QStringLiteral("a line highlight stop holds fewer than two numbers"));
        else if (!stops.empty()) {
            // The tone serves as red, green and blue: 0 gives a black highlight and 1 a white one.
            const double tone = light->onBlack.value_or(false) ? 0 : 1;
            appendBlob(out, light->w * v.travelW, light->h * v.breathe, bx, height + light->yOffset,
                       {tone, tone, tone, stops[0].second}, lineStopPairs(stops));
        }
    }
    const auto* variant = entry(spec.palettes.line, rawValue(config.variant));
    const auto* blobs = variant ? entry(*variant, config.theme) : nullptr;
    for (const auto& blob : blobs ? *blobs : std::vector<BeamSpec::LineBlob>{})
        if (const auto color = BeamRGBA::fromCss(blob.color))
            appendBlob(out, blob.sizeW * v.travelW, blob.sizeH * v.breathe, bx + blob.offsetX,
                       height + blob.offsetY, *color, lineStopPairs({{0, color->a}}));
    return out;
}

// Sizes use the multiplier each gradient names instead of fixed travel and breathing factors. A
// gradient with xPct stays at that share of the width, while one without it follows the beam.
std::vector<float> LineBeamLayers::bloomBlobs(const BeamAnimation::LineFrameValues& v, double bx,
                                              double width, double height) const {
    std::vector<float> out;
    const auto* variant = entry(config.spec->line.bloomGradients, rawValue(config.variant));
    const auto* gradients = variant ? entry(*variant, config.theme) : nullptr;
    for (const auto& g : gradients ? *gradients : std::vector<BeamSpec::BloomGradient>{}) {
        if (g.stops.empty())
            continue;
        std::vector<std::pair<double, double>> stops;
        for (const auto& stop : g.stops)
            stops.emplace_back(stop.pos, stop.a);
        // Only the first stop's colour is used; later stops add just position and alpha. Channels
        // run to 255 here and are scaled to 0...1, while alpha already is.
        const auto& first = g.stops.front();
        appendBlob(out, g.w.base * factor(g.w.mult, v), g.h.base * factor(g.h.mult, v),
                   g.xPct ? width * *g.xPct / 100 : bx, height + g.yOffPx,
                   {first.r / 255, first.g / 255, first.b / 255, first.a}, lineStopPairs(stops));
    }
    return out;
}

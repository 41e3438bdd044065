/*
 * Works out three shader layers for a beam at one moment and hands them to BeamShaders for
 * painting. draw() picks the time and fade level, then layers() gathers theme, size, palettes and
 * stops through RotateBeamConfig and joins them with two values taken from time, a turn phase and
 * a hue swing. Palettes and stop rows go to the shader as flat float lists, so their grouping must
 * stay intact. The config's spec must be set before layers() is called. A missing entry gives no
 * layers at all, not a partial beam.
 */
#include "Beam/RotateBeamLayers.h"

#include "Beam/BeamColorMatrix.h"
#include "Orb/OrbEngine.h"

#include <cmath>
#include <numbers>

namespace {

// The pointer aims into the map itself, so it lasts only as long as the spec that holds the map.
template <typename T> const T* entry(const std::map<QString, T>& map, const QString& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

std::vector<float> listOf(const std::array<float, 9>& m) {
    return {m.begin(), m.end()};
}

} // namespace

double hueSwing(double t, double period) {
    if (!(period > 0) || !std::isfinite(period)) {
        BeamSpec::reportFault(QStringLiteral("a hue-shift period is not above 0"));
        return 0;
    }
    // With a period of 8, t = 0 gives 0, t = 2 gives 0.5, t = 4 gives 1 and t = 8 is back at 0.
    return (1 - std::cos(2 * std::numbers::pi * t / period)) * 0.5;
}

const BeamSpec::ThemeColors* RotateBeamConfig::themeConfig() const {
    const auto* themes = entry(spec->sizeThemePresets, rawValue(size));
    return themes ? entry(*themes, theme) : nullptr;
}

const BeamSpec::SizeConfig* RotateBeamConfig::sizeConfig() const {
    return entry(spec->sizePresets, rawValue(size));
}

std::optional<std::vector<float>> RotateBeamConfig::strokeBlobs() const {
    if (size == BeamSize::md) {
        const auto* palette = entry(spec->palettes.border, rawValue(variant));
        return palette ? std::optional(blobFloats(palette->border, 1, std::nullopt)) : std::nullopt;
    }
    const auto* palette = entry(spec->palettes.small, rawValue(variant));
    return palette ? std::optional(blobFloats(palette->border, 1, std::nullopt)) : std::nullopt;
}

std::optional<std::vector<float>> RotateBeamConfig::innerBlobs() const {
    if (size == BeamSize::md) {
        const auto* palette = entry(spec->palettes.border, rawValue(variant));
        if (!palette)
            return std::nullopt;
        // For md the inner layer reuses the stroke's blobs, rescaled and given one common alpha,
        // with a separate alpha for mono. The other sizes have an inner list of their own.
        const auto& derivation = spec->rotate.innerGradientDerivation;
        return blobFloats(palette->border, derivation.sizeScale,
                          variant == BeamColorVariant::mono ? derivation.monoAlpha
                                                            : derivation.alpha);
    }
    const auto* palette = entry(spec->palettes.small, rawValue(variant));
    return palette ? std::optional(blobFloats(palette->inner, 1, std::nullopt)) : std::nullopt;
}

std::vector<float> RotateBeamConfig::blobFloats(const std::vector<BeamSpec::GradientBlob>& blobs,
                                                double sizeScale,
                                                std::optional<double> alphaOverride) {
    std::vector<float> out;
    for (const auto& blob : blobs) {
        // A blob whose colour can't be read is dropped whole, which keeps the list a multiple of
        // eight floats.
        const auto color = BeamRGBA::fromCss(blob.color);
        if (!color)
            continue;
        const QPointF at = parsePercentPair(blob.pos);
        QPointF size = parsePixelPair(blob.size);
        // A 25 by 40 blob at scale 0.5 becomes 13 by 20, as std::round takes halves away from
        // zero.
        if (sizeScale != 1)
            size = {std::round(sizeScale * size.x()), std::round(sizeScale * size.y())};
        for (const double f : {size.x(), size.y(), at.x(), at.y(), color->r, color->g, color->b,
                               alphaOverride.value_or(color->a)})
            out.push_back(float(f));
    }
    return out;
}

std::vector<float> RotateBeamConfig::flattenStops(const BeamSpec::Rows& rows) {
    std::vector<float> out;
    for (const auto& row : rows) {
        // A short row is skipped before anything is pushed, so positions and values stay paired. A
        // row of 25 and 0.5 yields 0.25 and 0.5.
        if (row.size() < 2) {
            BeamSpec::reportFault(QStringLiteral("a rotate stop row holds fewer than two numbers"));
            continue;
        }
        out.push_back(float(row[0] / 100));
        out.push_back(float(row[1]));
    }
    return out;
}

RotateBeamLayers::RotateBeamLayers(RotateBeamConfig config, BeamFade fade)
    : config(std::move(config)), fade(fade) {}

void RotateBeamLayers::draw(QPainter& painter, const QRectF& element,
                            std::optional<double> frozenTime) const {
    const double now = OrbClock::sinceOrigin();
    // A frozen frame ignores the fade and uses level 1, so it doesn't depend on the clock.
    BeamShaders::drawLayers(
        painter, element.topLeft(),
        layers(frozenTime.value_or(now), element.size(), frozenTime ? 1 : fade.opacity(now)));
}

std::vector<BeamShaders::BeamLayer> RotateBeamLayers::layers(double t, QSizeF size,
                                                             double fadeLevel) const {
    const double w = size.width(), h = size.height();
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0))
        return {};
    const BeamSpec& spec = *config.spec;
    const auto* theme = config.themeConfig();
    const auto* preset = config.sizeConfig();
    const auto stroke = config.strokeBlobs();
    const auto inner = config.innerBlobs();
    const auto* white = entry(spec.rotate.whiteGradientStops, config.theme);
    const auto* bloom = entry(spec.rotate.bloomGradientStops, config.theme);
    if (!theme || !preset || !stroke || !inner || !white || !bloom) {
        BeamSpec::reportFault(
            QStringLiteral("no %1 beam: the document lacks its %2 %3 entries")
                .arg(rawValue(config.size), rawValue(config.variant), config.theme));
        return {};
    }
    const auto& defaults = spec.defaults;
    // The caller's brightness wins, then the theme's, then the document's fallback; saturation has
    // no third step.
    const double b =
        config.brightness.value_or(theme->brightness.value_or(defaults.brightnessFallback));
    const double s = config.saturation.value_or(theme->saturation);
    const double swing = hueSwing(t, defaults.rotateHueShiftPeriod);
    // The swing from 0 to 1 is stretched to run from minus hueRange to plus hueRange: with 30, a
    // swing of 0 gives -30, 0.5 gives 0 and 1 gives 30. Static colours take the identity matrix,
    // without b and s.
    const auto hueMatrix =
        config.staticColors
            ? BeamColorMatrix::identity
            : BeamColorMatrix::composed(config.hueRange * 2 * swing - config.hueRange, b, s);
    const auto stillMatrix = BeamColorMatrix::composed(0, b, s);
    // Only the fraction of the turn is kept: 5 seconds at a duration of 4 is 1.25 turns, so the
    // phase is 0.25. Whole turns are dropped while still in double, which saves precision in the
    // float.
    const double q = t / config.duration;
    const float phase = float(q - std::trunc(q));
    const double o =
        (config.variant == BeamColorVariant::mono ? defaults.monoOpacityMultiplier : 1) *
        (fadeLevel * config.strength);
    const double radius = config.borderRadius.value_or(preset->borderRadius);
    const bool md = config.size == BeamSize::md;
    const auto beamMask = RotateBeamConfig::flattenStops(spec.rotate.beamMaskStops);
    const float lightBg = config.theme == "dark" ? 0 : 1;
    const auto layer = [&](float kind, double edge, std::vector<float> blobs, std::vector<float> bg,
                           float bgIsBlack, std::vector<float> mask,
                           const std::array<float, 9>& matrix, double opacity,
                           BeamShaders::Color shadow, double shadowBlur, double blur) {
        return BeamShaders::BeamLayer{QStringLiteral("beamRotateLayer"),
                                      {BeamShaders::Float2{float(w), float(h)}, phase,
                                       float(radius), float(preset->borderWidth), kind, float(edge),
                                       std::move(blobs), std::move(bg), bgIsBlack, std::move(mask),
                                       listOf(matrix), float(opacity), shadow, float(shadowBlur)},
                                      QPointF(0, 0),
                                      blur};
    };
    // An unreadable shadow colour becomes fully transparent, so the beam is still drawn without
    // it.
    const BeamRGBA shadow = BeamRGBA::fromCss(theme->innerShadow).value_or(BeamRGBA{0, 0, 0, 0});
    // The md test changes only the inner layer here: its edge width, mask stops and shadow blur.
    return {layer(1, md ? spec.rotate.innerEdgeMaskPx : 0, *inner, {}, 0,
                  md ? beamMask : RotateBeamConfig::flattenStops(spec.rotate.smallMaskStops),
                  hueMatrix, o * theme->innerOpacity,
                  {float(shadow.r), float(shadow.g), float(shadow.b), float(shadow.a)},
                  md ? spec.rotate.innerShadowBlur.md : spec.rotate.innerShadowBlur.sm, 0),
            layer(0, 0, *stroke, RotateBeamConfig::flattenStops(*white), lightBg, beamMask,
                  hueMatrix, o * theme->strokeOpacity, {}, 0, 0),
            layer(2, 0, {}, RotateBeamConfig::flattenStops(*bloom), lightBg, {}, stillMatrix,
                  o * theme->bloomOpacity, {}, 0, spec.rotate.bloomBlurPx)};
}

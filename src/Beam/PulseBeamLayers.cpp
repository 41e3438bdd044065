/*
 * Draws a beam that breathes in place, as a glow around the element, a stroke on its outline or a
 * stack inside it. The document's tables are first turned into blob definitions with fractional
 * positions; these become floats for a given box, either moved by the oscillator values of the
 * moment or held still. layers checks the document once and then branches by size, so the helpers
 * after it rely on that check. The outside pulse yields its stroke or its glow according to
 * `part`, and the glow may be scaled as a finished picture.
 */
#include "Beam/PulseBeamLayers.h"

#include "Beam/BeamColorMatrix.h"
#include "Beam/PulseDriver.h"
#include "Orb/OrbEngine.h"
#include "Ui/OffscreenLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

template <typename T> const T* entry(const std::map<QString, T>& map, const QString& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// An unreadable colour gives zeros instead of dropping the blob, so the list keeps its length and
// innerDefs can still match sizes by index.
BeamRGBA colorOf(const QString& css) {
    return BeamRGBA::fromCss(css).value_or(BeamRGBA{0, 0, 0, 0});
}

// Callers pass the neutral value, 1 for factors and 0 for shifts, so an oscillator the document
// leaves out has no effect.
double lookup(const std::map<QString, double>& osc, const QString& key, double otherwise) {
    const auto it = osc.find(key);
    return it == osc.end() ? otherwise : it->second;
}

// A gradient entry's own position ("12.5%"), when it reads as a number.
std::optional<double> percentOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The percent sign is optional: "12.5%" and "12.5" both give 0.125. Text that is not a number
    // gives none, and tableDefs then uses the palette's position.
    const double value = QString(*text).remove(u'%').toDouble(&ok);
    return ok ? std::optional(value / 100) : std::nullopt;
}

// Tells whether a blob lies nearer to the left or right side (1) than to the top or bottom (0),
// measured in pixels. In a 200 by 100 box, (0.1, 0.5) is 20 from a side and 50 from the top,
// giving 1; (0.5, 0.1) is 100 and 10 away, giving 0.
double sideFlag(double xFrac, double yFrac, QSizeF box) {
    const double ex = box.width() * std::min(xFrac, 1 - xFrac);
    const double ey = box.height() * std::min(yFrac, 1 - yFrac);
    // On a side edge the answer is 1, except in a corner, where both distances are 0 and the
    // result is 0.
    if (ex <= 0)
        return ey > 0 ? 1 : 0;
    return ey > 0 && ex < ey ? 1 : 0;
}

// A layer of `layerSize` centred on the element.
BeamShaders::BeamLayer centred(QSizeF element, QSizeF layerSize, BeamShaders::Arguments arguments,
                               double blur = 0) {
    // A layer larger than the element gets a negative offset: 160 on 100 starts at -30, leaving 30
    // over on both sides.
    return {QStringLiteral("beamBlobLayer"), std::move(arguments),
            QPointF((element.width() - layerSize.width()) / 2,
                    (element.height() - layerSize.height()) / 2),
            blur};
}

// The argument must hold a float list of at least nine values: std::get throws on another type,
// and the copy does not check the length. layers builds it from a nine-value array.
std::array<float, 9> floatsOf(const BeamShaders::Argument& matrix) {
    const auto& list = std::get<std::vector<float>>(matrix);
    std::array<float, 9> out{};
    std::copy_n(list.begin(), 9, out.begin());
    return out;
}

} // namespace

const BeamSpec::ThemeColors* PulseBeamConfig::themeConfig() const {
    const auto* themes = entry(spec->sizeThemePresets, rawValue(size));
    return themes ? entry(*themes, theme) : nullptr;
}

const BeamSpec::SizeConfig* PulseBeamConfig::sizeConfig() const {
    return entry(spec->sizePresets, rawValue(size));
}

// The outside and inner pulses have separate sections, each keyed by theme. The result feeds the
// oscillators and gives the still bloom's alpha.
const BeamSpec::PulseThemeSection* PulseBeamConfig::themeSection() const {
    return entry(size == BeamSize::pulseOutside ? spec->pulse.outside : spec->pulse.inner, theme);
}

const BeamSpec::BorderPalette* PulseBeamConfig::palette() const {
    return entry(spec->palettes.border, rawValue(variant));
}

// Only a missing entry gets the fallback; a stored 0 is returned as it is and handled in layers.
double PulseBeamConfig::huePeriod() const {
    const double* period = entry(spec->pulse.huePeriod, rawValue(size));
    return period ? *period : 16;
}

PulseBeamLayers::PulseBeamLayers(PulseBeamConfig config, BeamFade fade, PulseBeamPart part)
    : config(std::move(config)), fade(fade), part(part) {}

void PulseBeamLayers::draw(QPainter& painter, const QRectF& element,
                           std::optional<double> frozenTime) const {
    const double now = OrbClock::sinceOrigin();
    // A frozen time wins over reduced motion, which holds the pulse at time 0. The fade still
    // follows the real clock, so a beam at rest can appear and disappear.
    const double t = frozenTime ? *frozenTime : config.reduceMotion ? 0 : now;
    const Frame frame = layers(t, element.size(), frozenTime ? 1 : fade.opacity(now));
    if (frame.layers.empty())
        return;
    // Without scaling, the layers go straight to the painter and need no intermediate picture.
    if (frame.scale == QPointF(1, 1)) {
        BeamShaders::drawLayers(painter, element.topLeft(), frame.layers);
        return;
    }
    // The glow is scaled as one piece about the element's centre.
    const double reach = std::max(element.width(), element.height());
    // The picture extends past each edge by the longer side, so a 200 by 50 element gets 600 by
    // 450. This leaves room for glow layers larger than the element.
    OffscreenLayer stack(painter, element.adjusted(-reach, -reach, reach, reach));
    stack.paint([&](QPainter& p) { BeamShaders::drawLayers(p, element.topLeft(), frame.layers); });
    const QPointF centre = element.center();
    const QRectF area = stack.area();
    // Each distance from the centre is multiplied, so the centre stays put: at scale 1.1 a left
    // edge 300 away moves to 330.
    const QRectF scaled(centre + QPointF((area.left() - centre.x()) * frame.scale.x(),
                                         (area.top() - centre.y()) * frame.scale.y()),
                        QSizeF(area.width() * frame.scale.x(), area.height() * frame.scale.y()));
    drawPixels(painter, scaled, stack.image());
}

// The order matters: the other lookups dereference the spec, so it has to be tested first. Only
// the first gap is reported.
bool PulseBeamLayers::complete() const {
    QString missing;
    if (!config.spec)
        missing = QStringLiteral("the document");
    else if (!config.sizeConfig() || !config.themeConfig())
        missing = QStringLiteral("the presets of %1 %2").arg(rawValue(config.size), config.theme);
    else if (!config.palette())
        missing = QStringLiteral("the border palette %1").arg(rawValue(config.variant));
    else if (!config.themeSection())
        missing = QStringLiteral("the pulse section of %1").arg(config.theme);
    if (!missing.isEmpty())
        BeamSpec::reportFault(QStringLiteral("no pulse beam without ") + missing);
    return missing.isEmpty();
}

PulseBeamLayers::Frame PulseBeamLayers::layers(double t, QSizeF element, double fadeLevel) const {
    const double w = element.width(), h = element.height();
    // The size is tested before the document, so an element without area yields an empty frame and
    // reports no fault.
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) || !complete())
        return {};
    const auto& theme = *config.themeConfig();
    const auto osc = PulseDriver::sample(*config.themeSection(), t, config.duration / 2.3);
    double hue = 0;
    if (!config.staticColors && !config.reduceMotion) {
        const double period = config.huePeriod();
        // One full turn per period: with a period of 16, t = 20 gives a remainder of 0.25 and a
        // hue of 90 degrees. A period that is 0, negative or not finite reports a fault and leaves
        // the hue at 0.
        if (period > 0 && std::isfinite(period))
            hue = std::fmod(t / period, 1.0) * 360;
        else
            BeamSpec::reportFault(QStringLiteral("the pulse hue period is not above 0"));
    }
    // The caller's brightness comes first, then the theme's, then the document's fallback.
    const double b = config.brightness.value_or(
        theme.brightness.value_or(config.spec->defaults.brightnessFallback));
    const double s = config.saturation.value_or(theme.saturation);
    const auto floats = [](const std::array<float, 9>& m) {
        return BeamShaders::Argument(std::vector<float>(m.begin(), m.end()));
    };
    const auto matrix = floats(BeamColorMatrix::composed(hue, b, s));
    // The glow can have its own brightness and saturation but shares the hue. With neither tuned,
    // this matrix equals the one above.
    const auto glowMatrix = floats(BeamColorMatrix::composed(
        hue, config.tuning.glowBrightness.value_or(b), config.tuning.glowSaturate.value_or(s)));
    double opacity = fadeLevel * config.strength;
    if (config.variant == BeamColorVariant::mono)
        opacity *= config.spec->defaults.monoOpacityMultiplier;
    if (config.size == BeamSize::pulseOutside)
        return outside(element, osc, matrix, glowMatrix, opacity);
    return inner(element, osc, matrix, opacity);
}

// Stacks three layers of the element's own size. The inner fill and the ring move with the
// oscillators, while the bloom keeps a fixed alpha and shape, so it changes only in opacity and
// colour.
PulseBeamLayers::Frame PulseBeamLayers::inner(QSizeF element, const std::map<QString, double>& osc,
                                              const BeamShaders::Argument& matrix,
                                              double opacity) const {
    const auto& theme = *config.themeConfig();
    const auto& tuning = config.tuning;
    const double radius = config.borderRadius.value_or(config.sizeConfig()->borderRadius);
    const double bw = config.sizeConfig()->borderWidth;
    const auto m = floatsOf(matrix);
    const auto& pulse = config.spec->pulse;
    const auto layer = [&](double kind, double edge, double maskMode, std::vector<float> blobs,
                           double layerOpacity) {
        return BeamShaders::blobLayerArguments(element, radius, bw, kind, edge, maskMode,
                                               BeamShaders::noRadial, std::move(blobs), m,
                                               layerOpacity);
    };
    Frame frame;
    // The size scale enlarges the blobs without moving their centres, since positions come from
    // the box alone. It applies to this layer and to the corner accents in it.
    frame.layers.push_back(centred(element, element,
                                   layer(1, config.spec->rotate.innerEdgeMaskPx, 1,
                                         liveBlobs(innerDefs(), osc, {0, 0}, element,
                                                   tuning.innerSizeScale, tuning.innerSizeScale),
                                         opacity * theme.innerOpacity * tuning.innerOpacity)));
    frame.layers.push_back(centred(element, element,
                                   layer(0, 0, 0, liveBlobs(ringDefs(), osc, {0, 0}, element, 1, 1),
                                         opacity * theme.strokeOpacity * tuning.strokeOpacity)));
    frame.layers.push_back(centred(element, element,
                                   layer(0, 0, 0,
                                         stillBlobs(tableDefs(pulse.innerBloom), element, 1, 1,
                                                    config.themeSection()->frozenBloomAlpha),
                                         opacity * theme.bloomOpacity * tuning.bloomOpacity),
                                   tuning.bloomBlur.value_or(pulse.innerBloomBlurPx)));
    return frame;
}

PulseBeamLayers::Frame PulseBeamLayers::outside(QSizeF element,
                                                const std::map<QString, double>& osc,
                                                const BeamShaders::Argument& matrix,
                                                const BeamShaders::Argument& glowMatrix,
                                                double opacity) const {
    const auto& theme = *config.themeConfig();
    const auto& tuning = config.tuning;
    const auto& constants = config.spec->pulse.outsideConstants;
    const double radius = config.borderRadius.value_or(config.sizeConfig()->borderRadius);
    const double w = element.width(), h = element.height();
    // Relates the element to the size the tables were written for: with a reference of 300, a
    // width of 450 gives 1.5 before the limits apply. The negated comparison also sends NaN to the
    // lower limit.
    const auto ratio = [&](double size, double reference) {
        const double k = size / reference;
        if (!(k >= constants.scaleClamp.min))
            return constants.scaleClamp.min;
        return std::min(k, constants.scaleClamp.max);
    };
    // The boost is applied after the limits, so it can take the factor past them. Each axis has
    // its own factor, so a wide element stretches its blobs sideways.
    const double gx = ratio(w, constants.referenceSize.w) * tuning.glowBoost;
    const double gy = ratio(h, constants.referenceSize.h) * tuning.glowBoost;
    const auto core = tableDefs(config.spec->pulse.outerCore);
    Frame frame;
    // Every part except the glow returns with the stroke alone. It uses the plain matrix, so the
    // glow's brightness and saturation do not reach it.
    if (part != PulseBeamPart::glow) {
        frame.layers.push_back(centred(
            element, element,
            BeamShaders::blobLayerArguments(element, radius, 1, 0, 0, 0, BeamShaders::noRadial,
                                            liveBlobs(core, osc, {0, 0}, element, gx, gy),
                                            floatsOf(matrix),
                                            opacity * theme.strokeOpacity * tuning.strokeOpacity)));
        return frame;
    }
    // The glow boxes grow by the inset on all sides and their corner radius by the same amount,
    // which keeps the corners concentric. A 200 by 100 element with radius 12 and inset 10 gets a
    // 220 by 120 box with radius 22.
    const double bi = constants.bloomInsetPx, ci = constants.coreInsetPx;
    const QSizeF bloomSize(w + 2 * bi, h + 2 * bi), coreSize(w + 2 * ci, h + 2 * ci);
    const auto gm = floatsOf(glowMatrix);
    frame.layers.push_back(
        centred(element, bloomSize,
                BeamShaders::blobLayerArguments(
                    bloomSize, radius + bi, 1, 1, 0, 0, BeamShaders::noRadial,
                    stillBlobs(tableDefs(config.spec->pulse.outerBloom), bloomSize, gx, gy,
                               config.themeSection()->frozenBloomAlpha),
                    gm, opacity * theme.bloomOpacity * tuning.bloomOpacity),
                tuning.bloomBlur.value_or(constants.bloomBlurPx.forTheme(config.theme))));
    // The core uses the same table as the stroke, laid out on its larger box, so both pulse in
    // step. The bloom beneath uses its own table and stays still.
    frame.layers.push_back(centred(
        element, coreSize,
        BeamShaders::blobLayerArguments(coreSize, radius + ci, 1, 1, 0, 0, BeamShaders::noRadial,
                                        liveBlobs(core, osc, {0, 0}, coreSize, gx, gy), gm,
                                        opacity * theme.innerOpacity * tuning.innerOpacity),
        tuning.coreBlur.value_or(constants.glowBlurPx.forTheme(config.theme))));
    // Set only for the glow, so the stroke stays exactly on the element's outline.
    frame.scale = {constants.glowScale.x, constants.glowScale.y};
    return frame;
}

// Row i of the palette takes its region and quadrant from row i of the ring map, so the two tables
// must keep the same order. If the map is shorter, the remaining palette rows are dropped and the
// fault is reported.
std::vector<PulseBlobDef> PulseBeamLayers::ringDefs() const {
    const auto* palette = config.palette();
    if (!palette)
        return {};
    const auto& ringMap = config.spec->pulse.ringMap;
    std::vector<PulseBlobDef> defs;
    for (std::size_t i = 0; i < palette->border.size(); ++i) {
        if (i >= ringMap.size()) {
            BeamSpec::reportFault(QStringLiteral("the pulse ring map is shorter than the palette"));
            break;
        }
        const auto& blob = palette->border[i];
        const QPointF at = parsePercentPair(blob.pos);
        const QPointF size = parsePixelPair(blob.size);
        defs.push_back({ringMap[i].region, ringMap[i].quad, size.x(), size.y(), at.x(), at.y(),
                        colorOf(blob.color), 1});
    }
    return defs;
}

std::vector<PulseBlobDef> PulseBeamLayers::innerDefs() const {
    const auto& sizes = config.spec->pulse.innerSizes;
    std::vector<PulseBlobDef> defs;
    const auto ring = ringDefs();
    // The inner blobs keep the ring's position, colour and oscillators and replace only the size.
    // A missing size skips that one blob, and the index still matches for the rest.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i >= sizes.size() || sizes[i].size() < 2) {
            BeamSpec::reportFault(QStringLiteral("pulse inner size %1 is missing").arg(i));
            continue;
        }
        PulseBlobDef def = ring[i];
        def.w = sizes[i][0];
        def.h = sizes[i][1];
        defs.push_back(def);
    }
    const auto& accent = config.spec->pulse.innerCornerAccent;
    const bool dark = config.theme == "dark";
    // The accents are white on dark and black on light, each with its own alpha.
    const BeamRGBA tint =
        dark ? BeamRGBA{1, 1, 1, accent.alpha.dark} : BeamRGBA{0, 0, 0, accent.alpha.light};
    // Adds one accent centred on each corner. Region 0 keeps it from moving or changing size, yet
    // its alpha still follows its quadrant. The fade stop is a percentage: 70 ends the blob at 0.7
    // of its radius.
    for (const auto& [quad, x, y] : {std::tuple{"tl", 0, 0}, std::tuple{"tr", 1, 0},
                                     std::tuple{"bl", 0, 1}, std::tuple{"br", 1, 1}})
        defs.push_back({0, QString::fromLatin1(quad), accent.sizePx, accent.sizePx, double(x),
                        double(y), tint, accent.fadeStop / 100});
    return defs;
}

// Each entry takes its colour from the palette row its ci names. A readable x or y replaces that
// row's position on that axis alone, so an entry may set one and inherit the other.
std::vector<PulseBlobDef>
PulseBeamLayers::tableDefs(const std::vector<BeamSpec::PulseGradientEntry>& table) const {
    const auto* palette = config.palette();
    if (!palette)
        return {};
    std::vector<PulseBlobDef> defs;
    for (const auto& e : table) {
        // With a palette of nine rows, ci may run from 0 to 8. An entry outside is reported and
        // skipped, and the others are still built.
        if (e.ci < 0 || std::size_t(e.ci) >= palette->border.size()) {
            BeamSpec::reportFault(
                QStringLiteral("pulse gradient entry ci %1 is outside the palette").arg(e.ci));
            continue;
        }
        const auto& blob = palette->border[std::size_t(e.ci)];
        const QPointF at = parsePercentPair(blob.pos);
        defs.push_back({e.region, e.quad, e.w, e.h, percentOf(e.x).value_or(at.x()),
                        percentOf(e.y).value_or(at.y()), colorOf(blob.color), 1});
    }
    return defs;
}

// Writes 14 floats per blob, in the same layout as stillBlobs. Sizes are scaled by sx and sy, but
// the oscillator shifts are added in unscaled pixels.
std::vector<float> PulseBeamLayers::liveBlobs(const std::vector<PulseBlobDef>& defs,
                                              const std::map<QString, double>& osc,
                                              QPointF boxOrigin, QSizeF boxSize, double sx,
                                              double sy) {
    std::vector<float> out;
    out.reserve(defs.size() * 14);
    for (const PulseBlobDef& d : defs) {
        double fw = 1, fh = 1, dx = 0, dy = 0;
        // A region numbers its oscillators: region 3 reads "bw3", "bh3", "bx3" and "by3". The
        // "bgh" factor multiplies the height in all numbered regions.
        if (d.region >= 1) {
            const QString n = QString::number(d.region);
            fw = lookup(osc, "bw" + n, 1);
            fh = lookup(osc, "bh" + n, 1) * lookup(osc, "bgh", 1);
            dx = lookup(osc, "bx" + n, 0);
            dy = lookup(osc, "by" + n, 0);
        }
        // Alpha comes from the quadrant, for instance "bop-tl". The colour's own alpha counts only
        // in region 0, which is how the corner accents keep their tint's strength.
        double alpha = lookup(osc, "bop-" + d.quad, 1);
        if (d.region == 0)
            alpha *= d.color.a;
        // Spreads the fall to zero over the radius used: an alpha of 0.9 and an end of 0.6 give
        // (0.2, 0.6), (0.4, 0.3) and an end at 0.6. The last slot holds the side flag instead of
        // an alpha.
        const double end = d.fadeEnd;
        for (const double f :
             {sx * d.w * fw, sy * d.h * fh, boxOrigin.x() + boxSize.width() * d.xFrac + dx,
              boxOrigin.y() + boxSize.height() * d.yFrac + dy, d.color.r, d.color.g, d.color.b,
              alpha, end / 3, 2 * alpha / 3, 2 * end / 3, alpha / 3, end,
              sideFlag(d.xFrac, d.yFrac, boxSize)})
            out.push_back(float(f));
    }
    return out;
}

// Places blobs without oscillators, all with the one given alpha; the colour's alpha and the fade
// end are not read. An alpha of 0.6 falls through (1/3, 0.4) and (2/3, 0.2) to 0 at the full
// radius, and the side flag is 0.
std::vector<float> PulseBeamLayers::stillBlobs(const std::vector<PulseBlobDef>& defs,
                                               QSizeF boxSize, double gx, double gy, double alpha) {
    std::vector<float> out;
    out.reserve(defs.size() * 14);
    for (const PulseBlobDef& d : defs)
        for (const double f :
             {gx * d.w, gy * d.h, boxSize.width() * d.xFrac, boxSize.height() * d.yFrac, d.color.r,
              d.color.g, d.color.b, alpha, 1.0 / 3, 2 * alpha / 3, 2.0 / 3, alpha / 3, 1.0, 0.0})
            out.push_back(float(f));
    return out;
}

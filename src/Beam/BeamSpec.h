#pragma once

#include <QPointF>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A colour of the beam document: sRGB components and alpha, normally 0...1.
struct BeamRGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    // Reads "rgb(...)", "rgba(...)" and "transparent"; anything else is no colour.
    static std::optional<BeamRGBA> fromCss(const QString& text);
    bool operator==(const BeamRGBA&) const = default;
};

// "50% 25%" as (0.5, 0.25); a piece that does not read is 0, any count but two is (0, 0).
QPointF parsePercentPair(const QString& text);
// "120px 60px" as (120, 60), by the same rule.
QPointF parsePixelPair(const QString& text);

// The beam document "beam-spec.json": every beam's look.
struct BeamSpec {
    using Rows = std::vector<std::vector<double>>;
    template <typename T> using Map = std::map<QString, T>;

    struct DurationDefaults {
        double line = 0, pulse = 0, rotate = 0;
    };
    struct Defaults {
        DurationDefaults duration;
        double hueRange = 0;
        double lineHueRangeCap = 0;
        double brightnessFallback = 0;
        double fadeInSeconds = 0;
        double fadeOutSeconds = 0;
        double rotateHueShiftPeriod = 0;
        double lineBloomHueShiftPeriod = 0;
        double lineBloomHueRangeBonus = 0;
        double monoOpacityMultiplier = 0;
        double pulseDriverFps = 0;
    };
    struct SizeConfig {
        double borderRadius = 0;
        double borderWidth = 0;
        std::optional<double> width, height;
    };
    struct ThemeColors {
        double strokeOpacity = 0;
        double innerOpacity = 0;
        double bloomOpacity = 0;
        QString innerShadow;
        double saturation = 0;
        std::optional<double> brightness;
        std::optional<double> hairlineOpacity;
    };
    struct GradientBlob {
        QString color, pos, size;
    };
    struct SpikePair {
        QString primary, secondary;
    };
    struct BorderPalette {
        std::vector<GradientBlob> border;
        SpikePair spike, spikeLt;
    };
    struct SmallPalette {
        std::vector<GradientBlob> border, inner;
    };
    struct LineBlob {
        QString color;
        double sizeW = 0, sizeH = 0, offsetX = 0, offsetY = 0;
    };
    struct Palettes {
        Map<BorderPalette> border;
        Map<SmallPalette> small;
        Map<Map<std::vector<LineBlob>>> line;
        Map<std::vector<LineBlob>> lineInner;
    };

    struct InnerGradientDerivation {
        double sizeScale = 1, alpha = 0, monoAlpha = 0;
    };
    struct InnerShadowBlur {
        double md = 0, sm = 0;
    };
    struct Rotate {
        Map<Rows> whiteGradientStops;
        Map<Rows> bloomGradientStops;
        Rows beamMaskStops;
        Rows smallMaskStops;
        InnerGradientDerivation innerGradientDerivation;
        double innerEdgeMaskPx = 0;
        InnerShadowBlur innerShadowBlur;
        double bloomBlurPx = 0;
    };

    struct KeyframeTables {
        struct Travel {
            Rows x, w;
        };
        struct DurationScales {
            double travel = 1, edgeFade = 1, breathe = 1, spike = 1, spike2 = 1;
        };
        Travel travel;
        Rows edgeFade, breathe, spike, spike2;
        DurationScales durationScale;
    };
    struct MaskEllipse {
        double w = 0, h = 0;
        std::vector<double> softStop;
    };
    struct WhiteHighlight {
        double w = 0, h = 0, yOffset = 0;
        Rows stops;
        std::optional<bool> onBlack;
    };
    struct BloomMult {
        double base = 0;
        QString mult;
    };
    struct BloomStop {
        double r = 0, g = 0, b = 0, a = 0, pos = 0;
    };
    struct BloomGradient {
        std::optional<double> xPct;
        double yOffPx = 0;
        BloomMult w, h;
        std::vector<BloomStop> stops;
    };
    struct Line {
        KeyframeTables keyframes;
        MaskEllipse beamMaskEllipse, bloomMaskEllipse;
        Map<WhiteHighlight> whiteHighlight;
        Map<Map<std::vector<BloomGradient>>> bloomGradients;
        double monoBloomExtraBlurPx = 0;
        double bloomBlurPx = 0;
    };

    struct RingMapEntry {
        int region = 0;
        QString quad;
    };
    struct PulseGradientEntry {
        int ci = 0;
        int region = 0;
        QString quad;
        double w = 0, h = 0;
        std::optional<QString> x, y;
    };
    struct Oscillator {
        QString prop;
        double a = 0, b = 0, period = 0, delay = 0;
        QString unit;
    };
    struct PulseThemeSection {
        std::vector<Oscillator> oscillators;
        double frozenBloomAlpha = 0;
    };
    struct ThemedDouble {
        double dark = 0, light = 0;
        // "dark" under the dark theme, "light" under any other.
        double forTheme(const QString& theme) const { return theme == "dark" ? dark : light; }
    };
    struct CornerAccent {
        double sizePx = 0;
        ThemedDouble alpha;
        double fadeStop = 0;
    };
    struct XYScale {
        double x = 1, y = 1;
    };
    struct WHSize {
        double w = 0, h = 0;
    };
    struct MinMax {
        double min = 0, max = 0;
    };
    struct OutsideConstants {
        XYScale glowScale;
        ThemedDouble glowBlurPx, bloomBlurPx;
        double coreInsetPx = 0, bloomInsetPx = 0;
        WHSize referenceSize;
        MinMax scaleClamp;
    };
    struct Pulse {
        std::vector<RingMapEntry> ringMap;
        Rows innerSizes;
        std::vector<PulseGradientEntry> innerBloom, outerCore, outerBloom;
        Map<PulseThemeSection> inner, outside;
        Map<double> huePeriod;
        double innerBloomBlurPx = 0;
        CornerAccent innerCornerAccent;
        OutsideConstants outsideConstants;
    };

    QString specVersion;
    Defaults defaults;
    Map<SizeConfig> sizePresets;
    Map<Map<ThemeColors>> sizeThemePresets;
    Palettes palettes;
    Rotate rotate;
    Line line;
    Pulse pulse;

    // A decoded document, or why not: the failing member's path and what is wrong with it, such
    // as "pulse.ringMap[2].region: not a whole number".
    struct Loaded {
        std::shared_ptr<const BeamSpec> spec;
        QString error;
    };
    static Loaded decode(const QByteArray& json);
    static Loaded load(const QString& path);

    // The bundled document, loaded once per file; empty when it is missing or does not decode,
    // which is logged once.
    static std::shared_ptr<const BeamSpec> shared();

    // Logs a fault of a document that decodes but lacks what a beam needs, once per text.
    static void reportFault(const QString& fault);
};

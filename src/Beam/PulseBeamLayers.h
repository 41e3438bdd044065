#pragma once

#include "Beam/BeamShaders.h"
#include "Beam/BeamSpec.h"
#include "Beam/BeamTuning.h"
#include "Beam/BeamTypes.h"

#include <QRectF>
#include <QSizeF>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The settings of one pulse beam.
struct PulseBeamConfig {
    BeamSize size = BeamSize::pulseInner;
    BeamColorVariant variant = BeamColorVariant::colorful;
    QString theme = QStringLiteral("dark");
    bool staticColors = false;
    double duration = 2.3;
    std::optional<double> borderRadius;
    std::optional<double> brightness;
    std::optional<double> saturation;
    double strength = 1;
    bool reduceMotion = false;
    BeamTuning tuning;
    std::shared_ptr<const BeamSpec> spec;

    // The document's entries for this beam; none when the document lacks them.
    const BeamSpec::ThemeColors* themeConfig() const;
    const BeamSpec::SizeConfig* sizeConfig() const;
    const BeamSpec::PulseThemeSection* themeSection() const;
    const BeamSpec::BorderPalette* palette() const;
    // Seconds of one turn of the hue: the size's entry, else 16.
    double huePeriod() const;
};

// Only the outside pulse tells its parts apart: `glow` behind the content, the stroke over it.
enum class PulseBeamPart { all, glow, stroke };

// One blob before it moves.
struct PulseBlobDef {
    int region = 0;
    QString quad;
    double w = 0, h = 0;
    double xFrac = 0, yFrac = 0;
    BeamRGBA color;
    double fadeEnd = 1;
};

// The pulse beam: the palette's blobs laid along the outline, breathing under the oscillators,
// their hue turning; for the outside size also a blurred glow past the element's edges.
class PulseBeamLayers {
public:
    PulseBeamLayers(PulseBeamConfig config, BeamFade fade, PulseBeamPart part);

    // The frame at clock time `frozenTime` at full strength when given, else at the clock now
    // with the fade's level, over `element` of the painter's points.
    void draw(QPainter& painter, const QRectF& element, std::optional<double> frozenTime) const;

    // The layers of one frame, back to front, with the scale of the whole stack about the
    // element's centre. None when the element has no area or the document lacks an entry.
    struct Frame {
        std::vector<BeamShaders::BeamLayer> layers;
        QPointF scale{1, 1};
    };
    Frame layers(double t, QSizeF element, double fade) const;

    std::vector<PulseBlobDef> ringDefs() const;
    std::vector<PulseBlobDef> innerDefs() const;
    std::vector<PulseBlobDef>
    tableDefs(const std::vector<BeamSpec::PulseGradientEntry>& table) const;
    // Blob records of moving blobs laid in a box.
    static std::vector<float> liveBlobs(const std::vector<PulseBlobDef>& defs,
                                        const std::map<QString, double>& osc, QPointF boxOrigin,
                                        QSizeF boxSize, double sx, double sy);
    // Blob records of still bloom blobs in a box at the origin, centre alpha `alpha`.
    static std::vector<float> stillBlobs(const std::vector<PulseBlobDef>& defs, QSizeF boxSize,
                                         double gx, double gy, double alpha);

private:
    Frame inner(QSizeF element, const std::map<QString, double>& osc,
                const BeamShaders::Argument& matrix, double opacity) const;
    Frame outside(QSizeF element, const std::map<QString, double>& osc,
                  const BeamShaders::Argument& matrix, const BeamShaders::Argument& glowMatrix,
                  double opacity) const;
    bool complete() const;

    PulseBeamConfig config;
    BeamFade fade;
    PulseBeamPart part;
};

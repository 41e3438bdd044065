#pragma once

#include "Beam/BeamShaders.h"
#include "Beam/BeamSpec.h"
#include "Beam/BeamTypes.h"

#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The settings of one rotating beam (sizes sm and md).
struct RotateBeamConfig {
    BeamSize size = BeamSize::md;
    BeamColorVariant variant = BeamColorVariant::colorful;
    QString theme = QStringLiteral("dark");
    bool staticColors = false;
    double duration = 4;
    std::optional<double> borderRadius;
    std::optional<double> brightness;
    std::optional<double> saturation;
    double hueRange = 30;
    double strength = 1;
    std::shared_ptr<const BeamSpec> spec;

    // The document's entries for this beam; none when the document lacks them.
    const BeamSpec::ThemeColors* themeConfig() const;
    const BeamSpec::SizeConfig* sizeConfig() const;
    // The blob floats of the stroke and inner layers; none without the variant's palette.
    std::optional<std::vector<float>> strokeBlobs() const;
    std::optional<std::vector<float>> innerBlobs() const;

    // Eight floats per blob whose colour reads: width, height, centre x and y (fractions of
    // the box), red, green, blue, alpha. A scale other than 1 rounds the sizes to whole points.
    static std::vector<float> blobFloats(const std::vector<BeamSpec::GradientBlob>& blobs,
                                         double sizeScale, std::optional<double> alphaOverride);
    // Two floats per row: position / 100, value. Rows of fewer than two numbers are left out.
    static std::vector<float> flattenStops(const BeamSpec::Rows& rows);
};

// 0 at whole periods of time t, 1 halfway between; 0 throughout when the period is not above 0.
double hueSwing(double t, double period);

// The rotating beam: an inner layer, a stroke and a blurred bloom that turn once round the
// outline every `duration` seconds, their hue swinging.
class RotateBeamLayers {
public:
    RotateBeamLayers(RotateBeamConfig config, BeamFade fade);

    void draw(QPainter& painter, const QRectF& element, std::optional<double> frozenTime) const;
    // Inner, stroke and bloom; none when the element has no area or the document lacks an entry.
    std::vector<BeamShaders::BeamLayer> layers(double t, QSizeF size, double fade) const;

private:
    RotateBeamConfig config;
    BeamFade fade;
};

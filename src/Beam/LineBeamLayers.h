#pragma once

#include "Beam/BeamAnimation.h"
#include "Beam/BeamShaders.h"
#include "Beam/BeamSpec.h"
#include "Beam/BeamTypes.h"

#include <QRectF>
#include <QSizeF>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

// The settings of one line beam.
struct LineBeamConfig {
    BeamColorVariant variant = BeamColorVariant::colorful;
    QString theme = QStringLiteral("dark");
    bool staticColors = false;
    double duration = 3;
    std::optional<double> borderRadius;
    std::optional<double> brightness;
    std::optional<double> saturation;
    double hueRange = 30;
    double strength = 1;
    std::shared_ptr<const BeamSpec> spec;

    const BeamSpec::ThemeColors* themeConfig() const;
};

// The three falloff pairs (position, alpha) of a blob from its stops (position, alpha); the
// first stop gives the centre alpha.
std::array<float, 6> lineStopPairs(const std::vector<std::pair<double, double>>& stops);

// The line beam: a light travelling along the bottom edge, an inner glow, a stroke with a
// highlight at its head and a soft bloom.
class LineBeamLayers {
public:
    LineBeamLayers(LineBeamConfig config, BeamFade fade);

    void draw(QPainter& painter, const QRectF& element, std::optional<double> frozenTime) const;
    // Inner, stroke and bloom; none when the element has no area or the document lacks an entry.
    std::vector<BeamShaders::BeamLayer> layers(double t, QSizeF size, double fade) const;

    std::vector<float> innerBlobs(const BeamAnimation::LineFrameValues& v, double bx,
                                  double height) const;
    std::vector<float> strokeBlobs(const BeamAnimation::LineFrameValues& v, double bx,
                                   double height) const;
    std::vector<float> bloomBlobs(const BeamAnimation::LineFrameValues& v, double bx, double width,
                                  double height) const;

private:
    LineBeamConfig config;
    BeamFade fade;
};

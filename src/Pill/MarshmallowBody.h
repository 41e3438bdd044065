#pragma once

#include "Model/PillStyle.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>

class QPainter;

// Corner style of the plain capsule.
enum class CornerStyle { circular, continuous };

// The one outline of the pill: the plain capsule, or the marshmallow body when a build is set.
// Every layer that follows the pill's edge draws along it.
struct PillOutline {
    std::optional<MarshmallowBuild> tavrin;
    CornerStyle style = CornerStyle::circular;
    double insetAmount = 0;

    // Empty when the inset leaves no area.
    QPainterPath path(const QRectF& rect) const;
    PillOutline inset(double amount) const;

    bool operator==(const PillOutline&) const = default;
};

// The top face of a marshmallow body of the given size: the lip, the face above it and the
// lip's lower edge.
struct MarshmallowGeometry {
    double width = 0;
    double height = 0;

    QPainterPath rim() const;
    QPainterPath top() const;
    QPainterPath rimUnderside() const;
    // The flat body's lid line at its lowest, and the face's top edge, from the top.
    double lidLine() const;
    double faceTop() const;

    bool operator==(const MarshmallowGeometry&) const = default;
};

struct GradientStop {
    RGB color;
    double at = 0;

    bool operator==(const GradientStop&) const = default;
};

namespace MarshmallowFlavors {
std::optional<Pastel> pastel(MarshmallowFlavor flavor);
// The body's colour across its width, left to right.
std::array<GradientStop, 4> sides(MarshmallowFlavor flavor);
RGB flatRGB(MarshmallowFlavor flavor);
// Lines and lenses drawn on the body.
QColor ink(MarshmallowFlavor flavor);
} // namespace MarshmallowFlavors

// The opacities of the depth's layers, by mode: glassy, classic or any other flavour.
struct MarshmallowDepthValues {
    double glint, shade, glossStart, glossEnd, highlight, lipShadow, lip;

    bool operator==(const MarshmallowDepthValues&) const = default;
};

// The painted depth of the marshmallow body, laid over its fill: glint, shade, gloss, highlight,
// the lip and its shadow; or, flat, only the lip as an ink-coloured lens.
struct MarshmallowDepth {
    MarshmallowBuild build = MarshmallowBuild::smooth;
    bool glassy = false;
    PillColor skin = PillColor::glass;
    double t = 0;
    double scale = 1;
    MarshmallowFlavor flavor = MarshmallowFlavor::classic;
    bool flat = false;

    // Draws into the canvas (0, 0, size) of the painter's coordinates.
    void draw(QPainter& painter, QSizeF size) const;
    // The lip slowly cycles through the skin's palette, lightened.
    RGB lipColor() const;
    MarshmallowDepthValues values() const;
};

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
    std::optional<TavrinBuild> tavrin;
    CornerStyle style = CornerStyle::circular;
    double insetAmount = 0;

    // Empty when the inset leaves no area.
    QPainterPath path(const QRectF& rect) const;
    PillOutline inset(double amount) const;

    bool operator==(const PillOutline&) const = default;
};

// The top face of a marshmallow body of the given size: the lip, the face above it and the
// lip's lower edge.
struct TavrinGeometry {
    double width = 0;
    double height = 0;

    QPainterPath rim() const;
    QPainterPath top() const;
    QPainterPath rimUnderside() const;
    // The flat body's lid line at its lowest, and the face's top edge, from the top.
    double lidLine() const;
    double faceTop() const;

    bool operator==(const TavrinGeometry&) const = default;
};

struct GradientStop {
    RGB color;
    double at = 0;

    bool operator==(const GradientStop&) const = default;
};

namespace TavrinFlavors {
std::optional<Pastel> pastel(TavrinFlavor flavor);
// The body's colour across its width, left to right.
std::array<GradientStop, 4> sides(TavrinFlavor flavor);
RGB flatRGB(TavrinFlavor flavor);
// Lines and lenses drawn on the body.
QColor ink(TavrinFlavor flavor);
} // namespace TavrinFlavors

// The opacities of the depth's layers, by mode: glassy, classic or any other flavour.
struct TavrinDepthValues {
    double glint, shade, glossStart, glossEnd, highlight, lipShadow, lip;

    bool operator==(const TavrinDepthValues&) const = default;
};

// The painted depth of the marshmallow body, laid over its fill: glint, shade, gloss, highlight,
// the lip and its shadow; or, flat, only the lip as an ink-coloured lens.
struct TavrinDepth {
    TavrinBuild build = TavrinBuild::smooth;
    bool glassy = false;
    PillColor skin = PillColor::glass;
    double t = 0;
    double scale = 1;
    TavrinFlavor flavor = TavrinFlavor::classic;
    bool flat = false;

    // Draws into the canvas (0, 0, size) of the painter's coordinates.
    void draw(QPainter& painter, QSizeF size) const;
    // The lip slowly cycles through the skin's palette, lightened.
    RGB lipColor() const;
    TavrinDepthValues values() const;
};

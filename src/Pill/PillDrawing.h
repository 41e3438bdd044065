#pragma once

#include "Model/PillStyle.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <optional>
#include <vector>

class QPainter;

// One coloured dot of an effect or a face, handed to the thinking dots. The point is relative
// to the centre of the area the dots were made for.
struct PillPart {
    QPointF point;
    RGB color;
    double radius = 0;

    bool operator==(const PillPart&) const = default;
};

// A path that keeps its quadratic curves as such: bending walks a quadratic in fewer steps than
// a cubic, which a QPainterPath (quadratics stored as cubics) cannot tell apart.
class PillPath {
public:
    enum class Kind { move, line, quad, cubic, close };
    struct Element {
        Kind kind;
        QPointF to;
        QPointF c1;
        QPointF c2;
    };

    void moveTo(QPointF to);
    void lineTo(QPointF to);
    void quadTo(QPointF control, QPointF to);
    void cubicTo(QPointF c1, QPointF c2, QPointF to);
    void close();
    // An arc through increasing angles (degrees, +x toward +y), as cubic pieces of at most a
    // quarter turn; it starts a new subpath when the path is empty, else joins with a line.
    void addArc(QPointF centre, double radius, double fromDegrees, double toDegrees);
    void addEllipse(const QRectF& rect);
    // A rounded rectangle given by its centre.
    void addRoundedRect(QPointF centre, double width, double height, double radius);

    bool isEmpty() const { return items.empty(); }
    const std::vector<Element>& elements() const { return items; }
    QRectF boundingRect() const;
    QPainterPath toPainterPath() const;
    // Qt's curves are all cubics.
    static PillPath fromPainterPath(const QPainterPath& path);

private:
    std::vector<Element> items;
};

// A polygon whose every corner is rounded by its own radius, cut back to half of each adjoining
// edge. An empty list gives an empty path.
PillPath roundedPolygon(const std::vector<QPointF>& points, const std::vector<double>& radii);

// Flat drawing wrapped round a vertical cylinder, as a face drawn on the marshmallow's rim.
// Without a radius nothing is bent.
struct BentContext {
    QPainter* ctx = nullptr;
    double axis = 0;
    std::optional<double> radius;
    double opacity = 1;

    double bendX(double x) const;
    // Features turning away toward the rim fade.
    double opacityFactor(const PillPath& path) const;
    PillPath bent(const PillPath& path) const;
    void fill(const PillPath& path, const QBrush& shading) const;
    // `style` gives width, caps and joins; its brush is replaced by `shading`.
    void stroke(const PillPath& path, const QBrush& shading, const QPen& style) const;
};

#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <functional>

// An offscreen layer over an area of a painter's canvas, in the painter's points and at its
// device pixel ratio, for what must be blurred or masked before it is composited. Assumes the
// painter's transform is a translation.
class OffscreenLayer {
public:
    OffscreenLayer(const QPainter& target, const QRectF& area);
    OffscreenLayer(const QRectF& area, double pixelRatio);

    // The pixels per point of a layer made for `target`: its device's, under its scale.
    static double ratioFor(const QPainter& target);

    // Paints in the target's points; the area outside the layer is cut off.
    QImage& image() { return pixels; }
    const QRectF& area() const { return bounds; }
    // A painter on the layer, antialiased, in the target's point coordinates.
    void paint(const std::function<void(QPainter&)>& draw);
    // A Gaussian-like blur of `radius` points; the edges fade into transparency.
    void blur(double radius);
    // Keeps the layer only where `mask` covers it (antialiased clip).
    void maskWith(const OffscreenLayer& mask);
    void maskWith(const QPainterPath& path);
    void drawInto(QPainter& target, double opacity = 1,
                  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) const;

private:
    QRectF bounds;
    QImage pixels;
};

// Draws the whole of `pixels` into `rect` of `target`. Pixels that do not land one for one on the
// target's, under a scaled painter or from a layer of another ratio, are resampled smoothly:
// picked nearest, a picture drawn smaller loses whole rows and columns, of its words too.
void drawPixels(QPainter& target, const QRectF& rect, const QImage& pixels);

// Blurs a premultiplied image in place with three box passes each way, approximating a Gaussian
// of standard deviation `sigma` pixels; beyond the image counts as transparent.
void blurImage(QImage& image, double sigma);

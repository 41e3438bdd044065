#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <variant>
#include <vector>

class QPainter;

// The beam's two per-pixel colour functions, built into the program. A layer is a rectangle of
// `size` points whose every pixel centre (in points, origin top left) is given to a function
// that returns a premultiplied colour; it is drawn at the painter's pixel ratio and composited
// with normal blending. Ink appears only where the function puts it, so a layer's opacity, hue,
// brightness and saturation act only through its arguments.
//
// Shared design:
// - The outline is the layer's rectangle with corners of `radius` (at most half the shorter
//   side). A band layer covers the ring between the outline and the outline inset by
//   `borderWidth`; a filled layer covers everything inside the outline. Edges are antialiased
//   over one pixel, and only the pixels of the band or fill are computed.
// - An edge mask of w points keeps a filled layer along the inside of its outline: full at the
//   outline, fading to nothing w points in (squared, so the fade is soft).
// - Colours pass through the 3 x 3 matrix (each clamped to 0...1) before they are mixed.
//
// "beamBlobLayer" (origin, size, radius, borderWidth, kind, edgeMaskPx, maskMode, ellipse, blobs,
// matrix, opacity):
// - kind 0 is the band, 1 the fill. With maskMode 1 the edge mask and the ellipse mask apply;
//   with 0 neither does.
// - ellipse: centre x, centre y, width, height, stop, value, on. The mask is 1 at the centre,
//   falls linearly to `value` at `stop` (a fraction of the ellipse's radius) and to 0 at its edge.
// - A blob record (14 floats): width, height, centre x, centre y, red, green, blue, alpha at the
//   centre, then (stop, alpha) twice and the last stop, all stops fractions of the elliptical
//   radius; alpha falls linearly through the stops to 0 at the last stop and is 0 beyond it. The
//   14th float is the side flag: 1 marks a blob on a left or right side of its box, whose width
//   and height swap so that it stretches along that side. Blobs are laid over each other in
//   record order; each is computed only within its extent.
//
// "beamRotateLayer" (size, angle, radius, borderWidth, kind, edgeMaskPx, blobs, bg, bgIsBlack,
// maskStops, matrix, opacity, shadow, shadowBlur):
// - The turn of a pixel about the centre, u = atan2 / 2pi − angle (fractional part, clockwise on
//   screen), runs the beam round the outline once per unit of `angle`.
// - Stop lists (position, value pairs) are sampled linearly along u and hold their end values
//   beyond their ends; an empty mask list is 1, an empty bg list draws no background.
// - A blob (8 floats: width, height, centre x and y as fractions of the box, red, green, blue,
//   alpha) turns with the beam, so the colours travel with it; its alpha falls smoothly from the
//   centre to 0 at its elliptical edge.
// - kind 0, the stroke: the band; the blobs weighted by the mask, with the bg stops in white (black
//   when bgIsBlack is 1) laid over them: a hot head on the colours.
// - kind 1, the inner layer: the fill under the edge mask; the shadow colour along the inside of
//   the outline, fading over `shadowBlur` points, with the masked blobs over it.
// - kind 2, the bloom: a band twice `borderWidth` wide, fading inward, in the bg stops' white or
//   black; the renderer blurs it.
namespace BeamShaders {

using Float2 = std::array<float, 2>;
// An sRGB colour with straight alpha.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
using Argument = std::variant<float, Float2, std::vector<float>, Color>;
using Arguments = std::vector<Argument>;

struct Function {
    const char* name;
    // Runs the function over a layer whose top left stands at `origin` of the painter's points,
    // blurs the result by `blur` points and composites it. False when the arguments do not fit
    // the function (then nothing is drawn).
    bool (*draw)(QPainter& painter, QPointF origin, const Arguments& arguments, double blur);
};

// The function of that name, or none.
const Function* lookup(const QString& name);

// One layer of a beam: a function, its arguments, where the layer's rectangle stands (points,
// relative to the element's top left) and the blur that follows.
struct BeamLayer {
    QString function;
    Arguments arguments;
    QPointF origin;
    double blur = 0;
};

// The mask ellipse that masks nothing.
inline const std::vector<float> noRadial{0, 0, 1, 1, 0.5, 0.5, 0};

// The eleven arguments of "beamBlobLayer", narrowed to 32-bit floats, with `origin` (0, 0).
Arguments blobLayerArguments(QSizeF size, double radius, double borderWidth, double kind,
                             double edgeMaskPx, double maskMode, std::vector<float> ellipse,
                             std::vector<float> blobs, const std::array<float, 9>& matrix,
                             double opacity);

// Draws layers back to front over an element whose top left is `element`.
void drawLayers(QPainter& painter, QPointF element, const std::vector<BeamLayer>& layers);

} // namespace BeamShaders

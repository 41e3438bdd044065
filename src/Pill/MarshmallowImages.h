#pragma once

#include "Model/PillStyle.h"
#include "Pill/MarshmallowBody.h"

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// The sugar-dusted, optionally toasted surface of the marshmallow body: procedural textures
// from fixed seeds, so every run draws the same pictures, and the finished surfaces cached per
// flavour.
namespace MarshmallowImages {

// The 64-bit linear congruential generator the textures are drawn from.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    // In [0, 1); the state advances before the first draw.
    double next();

private:
    std::uint64_t state;
};

// Value noise in 0...1 on an integer lattice.
double noise(double x, double y, int seed);

// The textures drawn from a given seed; the ones in use come from fixed seeds.
QImage makeGrain(std::uint64_t seed);
QImage makeMottle(std::uint64_t seed);
QImage makeToast(std::uint64_t seed);

// Built once each, on first use, from any thread. Null when no bitmap could be had.
const QImage& grain();
const QImage& mottle();
const QImage& toastMap();
const QImage& toast();

// One finished 400 x 400 surface: the side gradient, the textures faded toward the sides, the
// toast when asked, and the underside shade.
QImage composite(const std::vector<GradientStop>& stops, double underside, bool toasted);

// The cached surface of a flavour; none for classic. Any thread: rendering and the cache are
// serialised on one lock, so a surface is rendered once.
std::optional<QImage> surface(MarshmallowFlavor flavor, bool cooked);
// The key the surface of a flavour is cached under.
QString surfaceKey(MarshmallowFlavor flavor, bool cooked);

// The texture layers alone, back to front, for a fill made elsewhere; none for classic.
std::vector<QImage> textureLayers(MarshmallowFlavor flavor);
void drawTexture(QPainter& painter, const QRectF& rect, MarshmallowFlavor flavor);

} // namespace MarshmallowImages

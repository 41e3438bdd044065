/*
 * Times painting the layers of a pill body straight into an image, without a widget or a
 * scheduler. One template holds the timed loop; each benchmark gives it a size and a drawing
 * function for one finish, and the loop passes in a time that grows by a sixtieth of a second per
 * frame. The glass, solid and marshmallow bodies share one face routine, while the galaxy body is
 * drawn without a face. The marshmallow path also composes two offscreen layers.
 */
#include "BenchApplication.h"
#include "Pill/ListeningGlow.h"
#include "Pill/MarshmallowBody.h"
#include "Pill/MarshmallowImages.h"
#include "Pill/PillFaces.h"
#include "Pill/PillSurfaces.h"
#include "Ui/OffscreenLayer.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

// One pill body per frame at twice the resolution, with every layer this part of the pill
// draws for the finish: the listening glass pill, the solid capsule and the marshmallow body.

namespace {

QImage canvas(QSizeF size) {
    QImage image(int(size.width() * 2), int(size.height() * 2),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

void drawFace(QPainter& p, QSizeF size, double t, std::optional<double> bend) {
    PillFaces::Face face;
    face.c = {size.width() / 2, size.height() / 2};
    face.h = size.height();
    face.v = 0.4;
    face.t = t;
    face.age = 3;
    face.spread = 0.2;
    face.bend = bend;
    // This tests whether a bend is given, not its value, so a bend of 0 would also halve the calm.
    face.calm = bend ? 0.5 : 1;
    face.ink = [](QPointF) {
        return QColor(Qt::white);
    };
    PillFaces::drawFace(FaceStyle::classic, GlassesStyle::visor, p, face);
}

void glassPill(QPainter& p, QSizeF size, double t) {
    const PillOutline outline{};
    GlassVoiceLight{0.5, outline}.draw(p, size);
    ListeningGlow{0.5, PillColor::mint, t, outline}.draw(p, size);
    drawFace(p, size, t, std::nullopt);
}

void solidPill(QPainter& p, QSizeF size, double t) {
    const PillOutline outline{};
    // The material goes down first, then the glow, then the face, since each paints over the one
    // before.
    PillMaterial{PillColor::mint, t, 0, {}, outline}.draw(p, size);
    ListeningGlow{0.5, PillColor::mint, t, outline}.draw(p, size);
    drawFace(p, size, t, std::nullopt);
}

void galaxyPill(QPainter& p, QSizeF size, double t) {
    const PillOutline outline{};
    PillMaterial{PillColor::galaxy, t, 15, {}, outline}.draw(p, size);
    ListeningGlow{0.5, PillColor::galaxy, t, outline}.draw(p, size);
}

// Paints the material, adds depth shading clipped to a soft-edged outline, and puts the face on
// top. The flat variant changes the flavour as well as the flag passed to both layers.
void marshmallow(QPainter& p, QSizeF size, double t, bool flat) {
    const PillOutline outline{MarshmallowBuild::smooth, CornerStyle::continuous, 0};
    const MarshmallowFlavor flavor = flat ? MarshmallowFlavor::mint : MarshmallowFlavor::white;
    PillMaterial{PillColor::mint, t, 0, {}, outline, 0.18, flavor, false, flat}.draw(p, size);
    const QRectF rect(QPointF(0, 0), size);
    // The shading gets its own layer so that the mask cuts only the shading and leaves the
    // material already painted untouched.
    OffscreenLayer depth(p, rect);
    depth.paint([&](QPainter& l) {
        MarshmallowDepth{MarshmallowBuild::smooth, false, PillColor::mint, t, 1, flavor, flat}.draw(
            l, size);
    });
    OffscreenLayer mask(p, rect);
    mask.paint([&](QPainter& l) { l.fillPath(outline.path(rect), Qt::black); });
    // The blur has to come before the mask is applied, or the shading would end at a hard edge.
    mask.blur(0.18);
    depth.maskWith(mask);
    depth.drawInto(p);
    drawFace(p, size, t, size.width() / 2);
}

// `growth` widens the body a little every frame, as a listening body moves with the voice, so
// nothing that depends on the size can be reused.
template <class Draw> void run(benchmark::State& state, QSizeF size, Draw draw, double growth = 0) {
    // Painting text or widgets aside, the shared set-up and the surface image are made before the
    // loop, so their cost stays out of the timings.
    needApplication();
    MarshmallowImages::surface(MarshmallowFlavor::white, false); // built once per process
    // Half as much room again holds the widest growing body: 40 wide with a growth of 0.17 reaches
    // 40 + 0.17 * 39 = 46.63, and the canvas is 60 wide.
    QImage image = canvas(size * 1.5);
    double t = 100;
    int frame = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The width climbs for 40 frames and then drops back to the start, so the body stays
        // within the canvas however long the benchmark runs.
        const QSizeF drawn = size + QSizeF(growth * (frame++ % 40), 0);
        draw(p, drawn, t);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        t += 1.0 / 60;
    }
}

void glassFinish(benchmark::State& state) {
    run(state, {98, 30}, glassPill);
}
void solidFinish(benchmark::State& state) {
    run(state, {98, 30}, solidPill);
}
void galaxySkin(benchmark::State& state) {
    run(state, {65.45, 36}, galaxyPill);
}
void marshmallowFinish(benchmark::State& state) {
    run(state, {40, 42}, [](QPainter& p, QSizeF s, double t) { marshmallow(p, s, t, false); });
}
void marshmallowListening(benchmark::State& state) {
    run(
        state, {40, 42}, [](QPainter& p, QSizeF s, double t) { marshmallow(p, s, t, false); },
        0.17);
}
void flatSolidMarshmallow(benchmark::State& state) {
    run(state, {40, 42}, [](QPainter& p, QSizeF s, double t) { marshmallow(p, s, t, true); });
}

} // namespace

BENCHMARK(glassFinish)->Unit(benchmark::kMicrosecond);
BENCHMARK(solidFinish)->Unit(benchmark::kMicrosecond);
BENCHMARK(galaxySkin)->Unit(benchmark::kMicrosecond);
BENCHMARK(marshmallowFinish)->Unit(benchmark::kMicrosecond);
BENCHMARK(marshmallowListening)->Unit(benchmark::kMicrosecond);
BENCHMARK(flatSolidMarshmallow)->Unit(benchmark::kMicrosecond);

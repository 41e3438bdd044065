#include "../tests/Support/Model/PillLooks.h"
#include "Beam/BorderBeam.h"
#include "BenchApplication.h"
#include "Pill/PillView.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

// The border beam's frames at twice the resolution: the rainbow pill wearing its beam, and the
// rotating and line beams on a 200 x 60 panel. The clock moves one display frame per iteration.

namespace {

void rainbowPill(benchmark::State& state) {
    needApplication();
    PillInput input;
    input.phase = AppState::Phase::listening;
    input.presented = true;
    input.level = 0.6;
    PillView view(input, lookOf(PillColor::rainbow, PillFinish::solid));
    double t = 2;
    for (auto _ : state) {
        const QImage image = view.render({420, 100}, 2, t);
        benchmark::DoNotOptimize(image.constBits());
        t += 1.0 / 60;
    }
}

void panel(benchmark::State& state, BeamSize size) {
    needApplication();
    BorderBeamOptions options;
    options.size = size;
    const BorderBeam beam(options);
    QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    double t = 2;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        beam.drawOver(painter, {0, 0, 200, 60}, t);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        t += 1.0 / 60;
    }
}

void rotateBeam(benchmark::State& s) {
    panel(s, BeamSize::md);
}
void lineBeam(benchmark::State& s) {
    panel(s, BeamSize::line);
}

} // namespace

BENCHMARK(rainbowPill)->Name("BeamRainbowPillFrame")->Unit(benchmark::kMillisecond);
BENCHMARK(rotateBeam)->Name("BeamRotateMdFrame")->Unit(benchmark::kMillisecond);
BENCHMARK(lineBeam)->Name("BeamLineFrame")->Unit(benchmark::kMillisecond);

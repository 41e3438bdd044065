#include "BenchApplication.h"
#include "Modes/PillDemoMode.h"
#include "Modes/PillDemoScene.h"
#include "Orb/OrbEngine.h"
#include "Pill/MarshmallowImages.h"
#include "Runtime/VirtualScheduler.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <ctime>

// One whole frame of each demonstration scene at twice its size, as "--record --scale 2" draws
// it: the clock moves one display frame per iteration, so every pill animates as on screen.
// The median of the repetitions is the figure: under 16.7 ms keeps a scene at 60 frames a second.

namespace {

void run(benchmark::State& state, QStringList arguments) {
    needApplication();
    MarshmallowImages::surface(MarshmallowFlavor::white, false); // built once per process
    auto owned = std::make_unique<Runtime::Sim::VirtualScheduler>();
    auto* clock = owned.get();
    Runtime::setScheduler(std::move(owned));
    arguments.prepend("tavrin");
    const auto scene = PillDemoMode::makeScene(arguments, OrbClock::animationTime());
    QImage image(scene->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // The CPU of every thread: Qt hands some drawing to threads of its own, which on one core
    // take their time from the frame.
    const std::clock_t began = std::clock();
    for (auto _ : state) {
        clock->advance(1.0 / 60);
        if (!scene->testAttribute(Qt::WA_OpaquePaintEvent))
            image.fill(Qt::transparent);
        scene->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["allThreadsMs"] =
        1000.0 * double(std::clock() - began) / CLOCKS_PER_SEC / double(state.iterations());
    Runtime::setScheduler(nullptr);
}

void colorRow(benchmark::State& s) {
    run(s, {"--pilldemo"});
}
void clip(benchmark::State& s) {
    run(s, {"--pilldemo", "--clip"});
}
void skinSheet(benchmark::State& s) {
    run(s, {"--skindemo"});
}
void effectGrid(benchmark::State& s) {
    run(s, {"--effectdemo"});
}
void effectCases(benchmark::State& s) {
    run(s, {"--effectdemo", "--cases"});
}
void faceGrid(benchmark::State& s) {
    run(s, {"--effectdemo", "--faces"});
}
void tilePause(benchmark::State& s) {
    run(s, {"--effectdemo", "--tiles"});
}
void celebration(benchmark::State& s) {
    run(s, {"--celebratedemo"});
}

} // namespace

#define DEMO_SCENE(name)                                                                           \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

DEMO_SCENE(colorRow);
DEMO_SCENE(clip);
DEMO_SCENE(skinSheet);
DEMO_SCENE(effectGrid);
DEMO_SCENE(effectCases);
DEMO_SCENE(faceGrid);
DEMO_SCENE(tilePause);
DEMO_SCENE(celebration);

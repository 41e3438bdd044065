#include "../tests/Support/Model/PillLooks.h"
#include "BenchApplication.h"
#include "Pill/MarshmallowImages.h"
#include "Pill/PillView.h"

#include <benchmark/benchmark.h>

// One whole pill frame, as the panel renders it, at twice the resolution: every phase, and the
// heaviest looks. The clock moves one display frame per iteration, so springs, dots and effects
// change every frame as they do on screen.

namespace {

using Phase = AppState::Phase;

void run(benchmark::State& state, Phase phase, const PillLook& look, bool latched = false) {
    needApplication();
    MarshmallowImages::surface(MarshmallowFlavor::white, false); // built once per process
    PillInput input;
    input.phase = Phase::listening;
    input.presented = true;
    input.latched = latched;
    input.level = 0.6;
    PillView view(input, look);
    input.phase = phase;
    if (phase == Phase::unlocked)
        input.celebrating = Milestone{1000, QStringLiteral("1,000 words")};
    view.setInput(input, 1);
    double t = 2; // past the morph and the celebration's start
    int frame = 0;
    for (auto _ : state) {
        // A voice that moves every frame, as a listening pill's does.
        input.level = 0.3 + 0.3 * ((frame++ % 20) / 20.0);
        view.setInput(input, t);
        const QImage image = view.render({420, 100}, 2, t);
        benchmark::DoNotOptimize(image.constBits());
        t += 1.0 / 60;
    }
}

const auto solid = PillFinish::solid;

void listening(benchmark::State& s) {
    run(s, Phase::listening, lookOf(PillColor::mint, solid, {PillEffect::comet}));
}
void listeningGlass(benchmark::State& s) {
    run(s, Phase::listening, lookOf(PillColor::glass, std::nullopt), true);
}
void listeningMarshmallowFace(benchmark::State& s) {
    run(s, Phase::listening,
        lookOf(PillColor::mint, PillFinish::marshmallow, {PillEffect::face}, FaceShape::tavrin));
}
void loading(benchmark::State& s) {
    run(s, Phase::loading, lookOf(PillColor::sunset, solid));
}
void transcribing(benchmark::State& s) {
    run(s, Phase::transcribing, lookOf(PillColor::ocean, solid));
}
void failed(benchmark::State& s) {
    run(s, Phase::failed, lookOf(PillColor::mint, solid));
}
void copied(benchmark::State& s) {
    run(s, Phase::copied, lookOf(PillColor::glass, std::nullopt, {}, FaceShape::pill, true));
}
void paused(benchmark::State& s) {
    run(s, Phase::paused, lookOf(PillColor::aurora, solid));
}
void unlocked(benchmark::State& s) {
    run(s, Phase::unlocked, lookOf(PillColor::gold, solid));
}
// The galaxy seen through the pixel cells under glass.
void heaviestGalaxyPixels(benchmark::State& s) {
    run(s, Phase::listening, lookOf(PillColor::galaxy, PillFinish::glass, {PillEffect::pixels}));
}
// Every effect at once on the rainbow, with words, the slotted face and the hands-free mark.
void heaviestEveryEffect(benchmark::State& s) {
    run(s, Phase::listening,
        lookOf(PillColor::rainbow, solid,
               {PillEffect::comet, PillEffect::core, PillEffect::gradient, PillEffect::face},
               FaceShape::pill, true),
        true);
}

} // namespace

BENCHMARK(listening)->Unit(benchmark::kMicrosecond);
BENCHMARK(listeningGlass)->Unit(benchmark::kMicrosecond);
BENCHMARK(listeningMarshmallowFace)->Unit(benchmark::kMicrosecond);
BENCHMARK(loading)->Unit(benchmark::kMicrosecond);
BENCHMARK(transcribing)->Unit(benchmark::kMicrosecond);
BENCHMARK(failed)->Unit(benchmark::kMicrosecond);
BENCHMARK(copied)->Unit(benchmark::kMicrosecond);
BENCHMARK(paused)->Unit(benchmark::kMicrosecond);
BENCHMARK(unlocked)->Unit(benchmark::kMicrosecond);
BENCHMARK(heaviestGalaxyPixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(heaviestEveryEffect)->Unit(benchmark::kMicrosecond);

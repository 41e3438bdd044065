#include "BenchApplication.h"
#include "Model/Preferences.h"
#include "Pill/PillController.h"
#include "Pill/PillPanelPainter.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimScreens.h"
#include "Runtime/VirtualScheduler.h"

#include <benchmark/benchmark.h>

// The pill panel's own cost: one frame as the panel draws it (the whole pill at twice the
// resolution, handed to the window) in each phase, plainly and in the heaviest look; and the
// hidden panel, which must draw nothing and keep no timer.

namespace {

struct Panel {
    Panel(AppState::Phase phase, bool heavy) {
        needApplication();
        auto scheduler = std::make_unique<Runtime::Sim::VirtualScheduler>();
        clock = scheduler.get();
        Runtime::setScheduler(std::move(scheduler));
        Platform::setScreens(std::make_unique<Platform::Sim::SimScreens>());
        auto owned = std::make_unique<Platform::Sim::SimOverlays>();
        overlays = owned.get();
        Platform::setOverlays(std::move(owned));
        if (heavy) {
            prefs.setFaceShape(FaceShape::pill);
            prefs.setPillColor(PillColor::galaxy);
            prefs.setPillFinish(PillFinish::solid);
            prefs.setPillEffects({PillEffect::comet, PillEffect::core, PillEffect::gradient});
            prefs.setHudShowsText(true);
        }
        state.setPhase(phase);
        state.setLevel(0.6);
        state.setLatched(true);
        state.setErrorMessage(QString("Model load timed out"));
        state.setPausedFor(QString("Minecraft"));
        Milestone cat{1000, "Cat"};
        cat.face = FaceStyle::cat;
        state.setCelebrating(cat);
        // Every look part unlocked, so the heavy look is worn as chosen.
        auto usageDefaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        usageDefaults->set(QStringLiteral("usageWords"), 200000);
        usage = std::make_unique<Usage>(usageDefaults);
        hud = std::make_unique<PillController>(state, prefs, makePillFramePainter(), *usage);
    }
    ~Panel() {
        hud.reset();
        Platform::setOverlays(nullptr);
        Platform::setScreens(nullptr);
        Runtime::setScheduler(nullptr);
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Platform::Sim::SimOverlays* overlays = nullptr;
    Preferences prefs{std::make_shared<Platform::Sim::MemorySettingsStore>()};
    std::unique_ptr<Usage> usage;
    AppState state;
    std::unique_ptr<PillController> hud;
};

void frameInPhase(benchmark::State& run) {
    Panel panel(AppState::Phase(run.range(0)), run.range(1) != 0);
    panel.hud->show();
    // Past the growth of the pill, so the frames are the settled ones.
    panel.clock->advance(1.5);
    for (auto _ : run) {
        panel.clock->advance(1.0 / 60);
        benchmark::DoNotOptimize(panel.overlays->latest().content.constBits());
    }
}
BENCHMARK(frameInPhase)
    ->ArgNames({"phase", "heavy"})
    ->ArgsProduct({{int(AppState::Phase::listening), int(AppState::Phase::loading),
                    int(AppState::Phase::transcribing), int(AppState::Phase::failed),
                    int(AppState::Phase::copied), int(AppState::Phase::paused),
                    int(AppState::Phase::unlocked)},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A minute of the hidden pill: no frame drawn, no timer left behind.
void hiddenMinute(benchmark::State& run) {
    Panel panel(AppState::Phase::listening, false);
    panel.hud->show();
    panel.hud->hide();
    panel.clock->advance(1);
    const int drawn = panel.overlays->latest().contents;
    for (auto _ : run)
        panel.clock->advance(60);
    run.counters["frames"] = panel.overlays->latest().contents - drawn;
    run.counters["timers"] = panel.clock->hasPendingWork() ? 1 : 0;
}
BENCHMARK(hiddenMinute);

} // namespace

/*
 * Measures the set-up window in two states, drawn on its loading page and closed, with simulated
 * settings, privacy access and time. A fixture installs the process-wide scheduler and privacy
 * access, opens the window and takes it to the page; its destructor undoes this in reverse. The
 * benchmarks then move the virtual clock themselves, so animation depends on the iterations run
 * and not on real time.
 */
#include "BenchApplication.h"
#include "Dictation/ModelDownload.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimPrivacyAccess.h"
#include "Runtime/VirtualScheduler.h"

#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

// The set-up window's loading page (the live pill of its first tip, the card, the download bar)
// drawn as a snapshot draws it, at twice its size; and the closed window, which must keep no
// timer.

namespace {

// Gives the window an engine that does no work: warming up finishes at once with false, and the
// hotkey calls do nothing.
class IdleEngine : public OnboardingModel::Engine {
public:
    AppState& state() override { return appState; }
    Task<bool> warmUp() override { co_return false; }
    void applyHotkey() override {}
    void suspendHotkey() override {}
    void refreshIfTrustChanged() override {}

private:
    AppState appState;
};

struct SetUp {
    SetUp() {
        needApplication();
        auto scheduler = std::make_unique<Runtime::Sim::VirtualScheduler>();
        clock = scheduler.get();
        Runtime::setScheduler(std::move(scheduler));
        Platform::setPrivacyAccess(std::make_unique<Platform::Sim::SimPrivacyAccess>());
        // A fixed 37 % gives the download bar the same partly filled state in every run.
        download.setState(ModelDownload::State::downloading(0.37));
        window = std::make_unique<OnboardingWindowController>(
            engine, prefs, download, usage, OnboardingModel::Options{.preview = true});
        window->show();
        window->jump(OnboardingModel::Step::loading, false);
        clock->advance(1);
    }
    ~SetUp() {
        // The window goes first, while the scheduler and privacy access it was built under are
        // still installed.
        window.reset();
        Platform::setPrivacyAccess(nullptr);
        Runtime::setScheduler(nullptr);
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    IdleEngine engine;
    Preferences prefs{std::make_shared<Platform::Sim::MemorySettingsStore>()};
    Usage usage{std::make_shared<Platform::Sim::MemorySettingsStore>()};
    ModelDownload download;
    // Held by pointer because members are initialised before the constructor's body, and the
    // window may only be built there, after the application and scheduler exist.
    std::unique_ptr<OnboardingWindowController> window;
};

void loadingPageAt2x(benchmark::State& run) {
    SetUp setUp;
    QWidget* frame = setUp.window->window();
    QImage image(frame->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : run) {
        setUp.clock->advance(1.0 / 30);
        frame->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(loadingPageAt2x)->Unit(benchmark::kMillisecond);

// A minute with the window closed: nothing left to run.
void closedMinute(benchmark::State& run) {
    SetUp setUp;
    setUp.window->window()->close();
    // Lets work left over from closing run before timing starts.
    setUp.clock->advance(1);
    for (auto _ : run)
        setUp.clock->advance(60);
    // A flag, not a count: 1 means that at least one piece of work is still pending.
    run.counters["timers"] = setUp.clock->hasPendingWork() ? 1 : 0;
}
BENCHMARK(closedMinute);

} // namespace

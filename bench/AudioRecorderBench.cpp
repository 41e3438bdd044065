#include "Dictation/AudioRecorder.h"
#include "Platform/Sim/SimAudioComponents.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Runtime/Backend.h"
#include "Runtime/VirtualScheduler.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// What the recorder does with one second of captured audio: each chunk rendered, converted to
// 16 kHz mono, measured for the level and appended. The time per iteration is the share of one
// core that a second of recording costs (10 ms of time per iteration = 1 %).
//   arguments: the device's sample rate, its channel count, the chunk size in frames.
void recordOneSecond(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    const auto channels = static_cast<std::uint32_t>(state.range(1));
    const auto frames = static_cast<std::size_t>(state.range(2));

    Runtime::setBackend(Runtime::Backend::sim);
    auto* clock = new Runtime::Sim::VirtualScheduler();
    Runtime::setScheduler(std::unique_ptr<Runtime::Scheduler>(clock));
    Platform::setAudioHardware(std::make_unique<Platform::Sim::SimAudioHardware>());
    auto components = std::make_unique<Platform::Sim::SimAudioComponents>();
    components->deviceFormat = Platform::AudioFormat{rate, channels};
    auto* units = components.get();
    Platform::setAudioComponents(std::move(components));

    std::vector<std::vector<float>> chunk(channels, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (auto& channel : chunk)
            channel[i] = static_cast<float>(0.3 * std::sin(i * 0.05));
    const auto chunksPerSecond = static_cast<std::size_t>(std::ceil(rate / frames));

    AudioRecorder recorder;
    float lastLevel = 0;
    recorder.onLevel = [&](float level) {
        lastLevel = level;
    };
    const auto start = [&] {
        spawn(recorder.start(std::nullopt, 3));
        clock->runUntilIdle();
    };
    start();
    int seconds = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < chunksPerSecond; ++i)
            units->deliver(chunk);
        benchmark::DoNotOptimize(lastLevel);
        // A new dictation now and then, so the recording grows no longer than a long one.
        if (++seconds % 60 == 0) {
            state.PauseTiming();
            recorder.stop();
            start();
            state.ResumeTiming();
        }
    }
    recorder.stop();
    Platform::setAudioComponents(nullptr);
    Platform::setAudioHardware(nullptr);
    Runtime::setScheduler(nullptr);
}

BENCHMARK(recordOneSecond)
    ->Args({16000, 1, 400}) // what the PulseAudio record stream delivers: 25 ms fragments
    ->Args({48000, 1, 512}) // a built-in microphone's own format
    ->Args({48000, 2, 480}) // a stereo USB microphone, 10 ms chunks
    ->Args({44100, 2, 128}) // a small I/O size
    ->Unit(benchmark::kMicrosecond);

} // namespace

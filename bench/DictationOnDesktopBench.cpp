#include "../tests/Support/Desktop/DesktopSupport.h"
#include "../tests/Support/Desktop/RunningApp.h"
#include "../tests/Support/Desktop/XTestClient.h"
#include "BenchApplication.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>

namespace {

using namespace DesktopSupport;

const QString sentence = "Please call me when you get home. ";
const QString heard = "call me when you get";

// The steps after the release that the log's line of each paste times.
const std::array<const char*, 6> steps{"recording ended", "heard", "cleaned up",
                                       "way found",       "sent",  "read"};

// The milliseconds after the release at which each step of paste `paste` came, from its log line,
// or none while the line is not there.
std::optional<std::array<int, 6>> stepsOf(const RunningApp& tavrin, int paste) {
    const QRegularExpression line("paste #" + QString::number(paste) +
                                  " after the release: recording ended (\\d+) ms, heard (\\d+) "
                                  "ms, cleaned up (\\d+) ms, way found (\\d+) ms, sent (\\d+) "
                                  "ms, read (\\d+) ms");
    const auto match = line.match(tavrin.log());
    if (!match.hasMatch())
        return std::nullopt;
    std::array<int, 6> at{};
    for (std::size_t step = 0; step < at.size(); ++step)
        at[step] = match.captured(int(step) + 1).toInt();
    return at;
}

// How long the text of a dictation takes to land in a real editor after the talk key's release,
// as a user waits for it, with the default settings (learning from the screen on, the default
// vocabulary), each dictation after one that left other words on the screen. Runs on the test
// desktop with the application TAVRIN_EXE names:
//   scripts/with-desktop env TAVRIN_EXE=build/tavrin build/tavrin_bench
//   --benchmark_filter=OnDesktop argument: the times the sentence is said (about 2 s each): once
//   for a short dictation, three times for a medium one.
//   Targets: 0.75 s for the short, 0.9 s for the medium, the 0.6 s tail included. Beside the
//   total, each step's mean milliseconds after the release, as the paste's log line gives them.
void releaseToTextOnDesktop(benchmark::State& state) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE")) {
        state.SkipWithError("needs the test desktop and TAVRIN_EXE");
        return;
    }
    needApplication();
    Runtime::setBackend(Runtime::Backend::linux);
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    QTemporaryDir work;
    const QString clip = work.filePath("speech.wav");
    if (QProcess::execute("flite", {"-voice", "kal16", "-t", sentence.repeated(int(state.range(0))),
                                    "-o", clip}) != 0) {
        state.SkipWithError("needs flite");
        return;
    }
    RunningApp tavrin;
    QProcess editor;
    XTestClient keyboard;
    // Without network the offline model is the one installed.
    if (!tavrin.start() || !waitUntil([&] { return tavrin.hasModel(); }, 60000)) {
        state.SkipWithError(("Tavrin found no model: " + tavrin.story()).c_str());
        return;
    }
    const pid_t editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    if (editorPid == 0 || !keyboard.connected()) {
        state.SkipWithError("mousepad never came to the front");
        return;
    }
    int delivered = 0;
    int pastes = 0;
    std::array<double, 6> stepSums{};
    double lookSum = 0;
    // Whether the next dictation landed; `waited` is the time from the release to the start of
    // the look at the editor's field that saw its text. A look over the accessibility bus takes a
    // while of its own: its mean is given beside the times, as their uncertainty.
    const auto dictation = [&](double& waited) {
        if (!dictate(tavrin, keyboard, clip))
            return false;
        QElapsedTimer released;
        released.start();
        qint64 lookStarted = 0;
        int looks = 0;
        int shown = 0;
        const auto landed = [&] {
            lookStarted = released.elapsed();
            ++looks;
            shown = int(focusedValue().count(heard, Qt::CaseInsensitive));
            return shown > delivered;
        };
        if (!waitUntil(landed, 40000))
            return false;
        waited = lookStarted / 1000.0;
        lookSum += double(released.elapsed()) / looks;
        delivered = shown;
        ++pastes;
        return true;
    };
    // Adds the last paste's steps to the sums, once its line is written.
    const auto addSteps = [&] {
        std::optional<std::array<int, 6>> at;
        if (!waitUntil([&] { return (at = stepsOf(tavrin, pastes)).has_value(); }, 10000))
            return false;
        for (std::size_t step = 0; step < at->size(); ++step)
            stepSums[step] += (*at)[step];
        return true;
    };
    // The first dictation loads the recogniser and the booster.
    double waited = 0;
    if (!dictation(waited)) {
        state.SkipWithError(("the first dictation typed nothing: " + tavrin.story()).c_str());
        return;
    }
    for (auto _ : state) {
        if (!dictation(waited)) {
            state.SkipWithError(("a dictation typed nothing: " + tavrin.story()).c_str());
            break;
        }
        state.SetIterationTime(waited);
        if (!addSteps()) {
            state.SkipWithError(("a paste logged no steps: " + tavrin.story()).c_str());
            break;
        }
    }
    state.counters["target_s"] = state.range(0) == 1 ? 0.75 : 0.9;
    state.counters["look_ms"] = lookSum / double(pastes);
    for (std::size_t step = 0; step < steps.size(); ++step)
        state.counters[QString(steps[step]).replace(' ', '_').toStdString() + "_ms"] =
            stepSums[step] / double(std::max<std::int64_t>(state.iterations(), 1));
    editor.kill();
    editor.waitForFinished();
    Runtime::setScheduler(nullptr);
}

BENCHMARK(releaseToTextOnDesktop)
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

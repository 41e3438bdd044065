#include "../tests/Support/Desktop/DesktopSupport.h"
#include "../tests/Support/Desktop/RunningApp.h"
#include "../tests/Support/Desktop/XTestClient.h"
#include "BenchApplication.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace DesktopSupport;

const QString sentence = "Please call me when you get home. ";
const QString heard = "call me when you get";

// How long the text of a dictation takes to land in a real editor after the talk key's release,
// as a user waits for it, with the default settings (learning from the screen on, the default
// vocabulary), each dictation after one that left other words on the screen. Runs on the test
// desktop with the application TAVRIN_EXE names:
//   scripts/with-desktop env TAVRIN_EXE=build/tavrin build/tavrin_bench
//   --benchmark_filter=OnDesktop argument: the times the sentence is said (about 2 s each).
//   Targets: 1.0 s for one, 1.6 s for four, the 0.6 s tail included.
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
    // Whether the next dictation landed; `waited` is the time from the release to its text.
    const auto dictation = [&](double& waited) {
        if (!dictate(tavrin, keyboard, clip))
            return false;
        QElapsedTimer released;
        released.start();
        const auto count = [&] {
            return int(windowFieldText(editorPid).count(heard, Qt::CaseInsensitive));
        };
        if (!waitUntil([&] { return count() > delivered; }, 40000))
            return false;
        waited = released.elapsed() / 1000.0;
        delivered = count();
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
    }
    state.counters["target_s"] = state.range(0) == 1 ? 1.0 : 1.6;
    editor.kill();
    editor.waitForFinished();
    Runtime::setScheduler(nullptr);
}

BENCHMARK(releaseToTextOnDesktop)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

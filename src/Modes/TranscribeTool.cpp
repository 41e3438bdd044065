/*
 * Puts one recording through the dictation pipeline from the command line and judges the outcome.
 * transcribeMode reads the options and turns the verdict into an exit status; transcribe prepares
 * the samples, runs the pipeline while the models load beside it, then prints the stages. The
 * loads use the transcriber, a local of that coroutine, so the failing and the passing path both
 * wait for them before returning.
 */
#include "Modes/TranscribeTool.h"

#include "App/Dispatch.h"
#include "App/ProgramServices.h"
#include "Dictation/BoostGuard.h"
#include "Dictation/DictationPipeline.h"
#include "Dictation/SilenceTrimmer.h"
#include "Dictation/Transcriber.h"
#include "Model/Preferences.h"
#include "Modes/ModeOptions.h"
#include "Modes/SelfTests.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/DescribedError.h"
#include "Runtime/Scheduler.h"
#include "Tools/Bench.h"

#include <algorithm>
#include <memory>

namespace SelfTests {

namespace {

constexpr double rate = DictationPipeline::sampleRate;

using Runtime::printLine;

// Quiet synthetic room noise: the generator's noise against a 0.02 signal, a twentieth as loud.
std::vector<float> roomTone(qsizetype length) {
    std::vector<float> bed = Bench::addNoise(std::vector<float>(std::size_t(length), 0.02f), 0, 7);
    // Taking the constant 0.02 away again leaves the noise alone, centred on zero.
    for (float& sample : bed)
        sample = (sample - 0.02f) * 0.05f;
    return bed;
}

// Loads started ahead of the run, which the transcriber must outlive.
class Loads : public std::enable_shared_from_this<Loads> {
public:
    void start(Task<void> load) {
        // Counted before the spawn, so a load that ends at once cannot bring the count below zero.
        // The callback's shared pointer keeps this object alive until its load has ended.
        ++running;
        spawn(std::move(load), [self = shared_from_this()](Outcome<void>) {
            // Only the last load to end wakes the waiter, and through the scheduler, so the caller
            // doesn't resume inside this callback.
            if (--self->running == 0 && self->waiting)
                Runtime::scheduler().post([caller = self->waiting] { caller.resume(); });
        });
    }
    // Resumes the caller once no load is running, by way of the scheduler even when none is left.
    // There is room for one waiter: a second would replace the first.
    Handover ended() {
        return Handover([this](std::coroutine_handle<> caller) {
            if (running == 0)
                Runtime::scheduler().post([caller] { caller.resume(); });
            else
                waiting = caller;
        });
    }

private:
    int running = 0;
    std::coroutine_handle<> waiting;
};

// Line feeds become a visible mark, so the final text stays on one console line.
QString shownFinal(QString text) {
    return text.replace('\n', QStringLiteral("⏎"));
}

} // namespace

Task<bool> transcribe(QString path, AppCategory category, float gain, std::optional<bool> polish,
                      std::optional<QString> expected, QStringList arguments) {
    std::vector<float> audio;
    try {
        audio = loadSamples(path);
    } catch (...) {
        printLine("TRANSCRIBE FAIL: " + describedFailure(std::current_exception()));
        co_return false;
    }
    // Gain applies to the recording alone; the room tone added below keeps its level.
    if (gain != 1.0f)
        for (float& sample : audio)
            sample *= gain;

    const bool roomOnly = arguments.contains("--room-only");
    const double pad = ModeOptions::number(arguments, "--pad").value_or(0);
    if (pad > 0 || roomOnly) {
        // The bed lasts at least one second: "--pad 0.5" puts 1 s on each side, "--pad 3" puts 3
        // s. With "--room-only" the recording is left out and two beds follow each other, 2 s at
        // the least.
        const std::vector<float> bed = roomTone(qsizetype(std::max(pad, 1.0) * rate));
        std::vector<float> padded = bed;
        if (!roomOnly)
            padded.insert(padded.end(), audio.begin(), audio.end());
        padded.insert(padded.end(), bed.begin(), bed.end());
        audio = std::move(padded);
    }
    // Worked out for the printed line only; the pipeline below is handed the untrimmed audio. When
    // no speech is found the line shows 0.00s.
    const auto range = SilenceTrimmer::speechRange(audio);
    printLine(QString::asprintf("  audio %.2fs → %.2fs after trimming silence",
                                double(audio.size()) / rate,
                                double(range ? range->size() : 0) / rate));

    Transcriber transcriber(ProgramServices::speech(), {}, BoostGuard::allows);
    // The user's settings stay out of it, and so does any file: the run's own settings live in
    // memory and start from the defaults.
    Preferences prefs(Platform::scratchDefaults());
    if (polish)
        prefs.setAiPolish(*polish);

    const double start = Runtime::scheduler().now();
    // Taken now because the samples are moved into the pipeline below.
    const double audioSeconds = double(audio.size()) / rate;
    // As at the talk key's press, the recogniser and the booster load while the run starts on
    // the voice detector; their failures come back from the run's own wait for them.
    auto loads = std::make_shared<Loads>();
    loads->start(transcriber.load());
    loads->start(transcriber.warmBooster());
    DictationPipeline::Result result;
    // A coroutine cannot await inside a catch block, so the failure is kept as text and reported
    // after the loads have ended.
    std::optional<QString> failure;
    try {
        Task<DictationPipeline::Result> running = DictationPipeline::run(
            std::move(audio), transcriber, category, InsertionContext{}, {}, prefs);
        result = co_await running;
    } catch (...) {
        failure = describedFailure(std::current_exception());
    }
    // Measured before the wait below, so a load that outlasts the run doesn't add to the time
    // shown.
    const double elapsed = Runtime::scheduler().now() - start;
    co_await loads->ended();
    if (failure) {
        printLine("TRANSCRIBE FAIL: " + *failure);
        co_return false;
    }

    // Room tone passes only when no final text came out, whatever "--expect" says. A recording
    // needs both raw and final text, and the final text must equal the expected one exactly if one
    // was given.
    const bool passed = roomOnly ? result.final.isEmpty()
                                 : !result.raw.isEmpty() && !result.final.isEmpty() &&
                                       (!expected || result.final == *expected);
    printLine(QString::asprintf("TRANSCRIBE %s (%.2fs, %.1fs audio)", passed ? "OK" : "FAIL",
                                elapsed, audioSeconds));
    printLine("  raw:      " + result.raw);
    if (const auto recogniser = transcriber.recognizerName())
        printLine("  heard by: " + *recogniser);
    if (result.polished)
        printLine("  polished: " + *result.polished);
    printLine("  " + QString::fromLatin1(rawValue(category).data()) + ": " +
              shownFinal(result.final));
    if (result.key)
        printLine("  then presses: " +
                  QString::fromLatin1(TextProcessor::rawValue(*result.key).data()));
    if (expected && result.final != *expected)
        printLine("  expected: " + *expected);
    co_return passed;
}

Task<int> transcribeMode(QStringList arguments) {
    const QString path = Dispatch::argAfter(arguments, "--transcribe").value_or(QString());
    const auto gain = float(ModeOptions::number(arguments, "--gain").value_or(1));
    // With neither option the preference keeps its default; with both, "--polish" wins.
    std::optional<bool> polish;
    if (arguments.contains("--polish"))
        polish = true;
    else if (arguments.contains("--no-polish"))
        polish = false;
    Task<bool> running = transcribe(path, Dispatch::firstCategory(arguments), gain, polish,
                                    Dispatch::argAfter(arguments, "--expect"), arguments);
    co_return co_await running ? 0 : 1;
}

} // namespace SelfTests

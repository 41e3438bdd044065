/*
 * Times the dictation pipeline from samples to result, with recognition replaced by ready answers.
 * The first benchmark uses a synthetic signal and a virtual clock, which it runs until idle after
 * each spawn. The second uses synthesised speech, the real scheduler and the transcriber's own
 * voice test, and pumps the Qt event loop until the result arrives. Both share the same
 * preferences, screen words and prepared transcript, and their argument is the length of the
 * recording in seconds.
 */
#include "App/ProgramServices.h"
#include "BenchApplication.h"
#include "Dictation/DictationPipeline.h"
#include "Model/Preferences.h"
#include "Modes/SelfTests.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Runtime/RealScheduler.h"
#include "Runtime/VirtualScheduler.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace DictationPipeline;

// A recording of `seconds`: half a second of room tone at each end around a voiced signal.
std::vector<float> recording(double seconds) {
    const auto total = std::size_t(seconds * sampleRate);
    const auto quiet = std::size_t(0.5 * sampleRate);
    std::vector<float> samples(total);
    for (std::size_t n = 0; n < total; ++n) {
        const float hum = 0.0005f * std::sin(0.3f * float(n));
        // Written as a sum because the counts are unsigned: total - quiet would wrap for a
        // recording under half a second. A 5 s recording is voiced from 0.5 s to 4.5 s, and one of
        // a second or less is hum throughout.
        const bool voiced = n >= quiet && n + quiet < total;
        samples[n] =
            voiced ? 0.25f * std::sin(0.05f * float(n)) * std::sin(0.0007f * float(n)) + hum : hum;
    }
    return samples;
}

// What a speaker says in `seconds`, at about two and a half words a second.
QString transcript(double seconds) {
    const QStringList sentence = QString("so I think we should meet the team tomorrow at five "
                                         "actually six and then deploy the para keet build")
                                     .split(' ');
    QStringList words;
    // The sentence has 20 words and repeats. 5 s gives int(12.5) = 12 words, which stop before
    // "para keet"; 30 s gives 75 words, which contain it three times.
    for (int i = 0; i < int(seconds * 2.5); ++i)
        words << sentence[i % sentence.size()];
    return words.join(' ');
}

// The coroutines here take their arguments by value, so the data lives in the coroutine's frame
// and does not depend on the caller's variables.
Task<bool> voiced(std::vector<float>) {
    co_return true;
}

Task<QString> heard(QString text) {
    co_return text;
}

Task<void> present() {
    co_return;
}

// The speech package (voice detector and recogniser) answers at once, so only the pipeline's
// own work is measured.
SpeechEngine instantSpeech(const QString& text) {
    SpeechEngine speech;
    speech.hasVoice = [](std::vector<float> samples) {
        return voiced(std::move(samples));
    };
    // The text is captured by copy because callers pass a temporary that is gone before the
    // pipeline asks for it.
    speech.transcribe = [text](std::vector<float>, std::vector<BoostTerm>, std::stop_token) {
        return heard(text);
    };
    speech.lastHeardEnd = [] {
        return std::optional<double>(1.0);
    };
    speech.lastConfidence = [] {
        return std::optional<double>(0.9);
    };
    speech.modelOnDisk = [] {
        return true;
    };
    speech.waitForModel = [] {
        return present();
    };
    return speech;
}

// The settings of a user with a few words of their own.
std::unique_ptr<Preferences> preferences() {
    auto prefs =
        std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemorySettingsStore>());
    prefs->setAiPolish(false);
    // Works on a copy: the new words take effect only through setVocabulary below.
    auto vocabulary = prefs->vocabulary();
    for (const char* written : {"Parakeet", "Brightwave", "QRSV", "EmberGrove", "zoxide"})
        vocabulary.push_back({QUuid::createUuid(), written, {}, std::nullopt, std::nullopt});
    prefs->setVocabulary(vocabulary);
    return prefs;
}

QStringList screenWords() {
    QStringList screen;
    for (int i = 0; i < 60; ++i)
        screen << QString("Screenword%1").arg(i);
    return screen;
}

void pipelineAfterRecognition(benchmark::State& state) {
    const double seconds = double(state.range(0));
    auto* clock = new Runtime::Sim::VirtualScheduler;
    Runtime::setScheduler(std::unique_ptr<Runtime::Scheduler>(clock));
    const auto prefs = preferences();
    const QStringList screen = screenWords();
    const std::vector<float> samples = recording(seconds);
    const SpeechEngine speech = instantSpeech(transcript(seconds));
    for (auto _ : state) {
        std::optional<Result> result;
        // The callback writes to a local of this iteration, so the task has to finish before the
        // iteration ends; running the clock until idle sees to that.
        spawn(run(samples, speech, AppCategory::messaging, {}, screen, *prefs),
              [&result](Outcome<Result> outcome) { result = outcome.take(); });
        clock->runUntilIdle();
        benchmark::DoNotOptimize(result);
    }
    Runtime::setScheduler(nullptr);
}

// `seconds` of speech: one sentence spoken by flite, repeated; empty when flite fails.
std::vector<float> spoken(double seconds) {
    QTemporaryDir folder;
    const QString path = folder.filePath("sentence.wav");
    if (QProcess::execute("flite", {"-t", "please send the report to the team tomorrow morning",
                                    "-o", path}) != 0)
        return {};
    const std::vector<float> sentence = SelfTests::loadSamples(path);
    std::vector<float> samples;
    // The check for an empty sentence prevents an endless loop when no samples could be loaded.
    while (!sentence.empty() && double(samples.size()) < seconds * sampleRate)
        samples.insert(samples.end(), sentence.begin(), sentence.end());
    // Cuts the last repetition to the exact length. With no samples loaded, it yields silence of
    // that length instead.
    samples.resize(std::size_t(seconds * sampleRate));
    return samples;
}

// The same with the speech engine's own voice detector, on its worker thread and real time.
void pipelineWithVoiceTest(benchmark::State& state) {
    needApplication();
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    const double seconds = double(state.range(0));
    const auto prefs = preferences();
    const QStringList screen = screenWords();
    const std::vector<float> samples = spoken(seconds);
    Transcriber transcriber(ProgramServices::speech());
    SpeechEngine speech = instantSpeech(transcript(seconds));
    // Only the voice test is replaced; the transcript and the other answers stay instant.
    speech.hasVoice = speechOf(transcriber).hasVoice;
    const auto once = [&] {
        std::optional<Result> result;
        spawn(run(samples, speech, AppCategory::messaging, {}, screen, *prefs),
              [&result](Outcome<Result> outcome) { result = outcome.take(); });
        // Blocks until an event arrives instead of spinning, then looks again. The result's
        // callback refers to a local, so this must not return early.
        while (!result)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return result;
    };
    // This untimed run warms the detector up and checks that the input gets through. After an
    // error is reported here, the timed loop below runs no iterations.
    if (once()->detail == std::nullopt) // the detector's model loads on first use
        state.SkipWithError("no speech, or the voice detector heard none");
    for (auto _ : state)
        benchmark::DoNotOptimize(once());
    Runtime::setScheduler(nullptr);
}

} // namespace

BENCHMARK(pipelineAfterRecognition)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(pipelineWithVoiceTest)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);

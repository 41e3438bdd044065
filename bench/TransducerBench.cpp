#include "Platform/AudioFile.h"
#include "Speech/Linux/SherpaTransducer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

// The transducer model in the models folder, when it is there (CI has none: each benchmark then
// says "model absent" and skips), on speech that flite synthesises when the benchmark starts.
//   load:   model load time, with the application's threads
//   rtf:    seconds of decoding per second of audio on one core
//   memory: resident memory with the model loaded

using Speech::SpeechRecognition;
namespace Transducer = Speech::Linux::SherpaTransducer;

namespace {

bool absent(benchmark::State& state) {
    if (Transducer::present(Transducer::defaultFolder()))
        return false;
    state.SkipWithError("model absent");
    return true;
}

double residentMegabytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

std::shared_ptr<SpeechRecognition::Recognizer> loadRecognizer(int threads) {
    auto recognizer = Transducer::makeRecognizer();
    recognizer->initialize(Transducer::loadHere(Transducer::defaultFolder(), threads));
    return recognizer;
}

// About twenty seconds of a 16 kHz flite voice.
std::vector<float> speech() {
    QTemporaryDir folder;
    const QString path = folder.filePath("speech.wav");
    QString text;
    for (int i = 0; i < 4; ++i)
        text += "Please call me when you get home. Thank you for the lovely dinner last night. ";
    if (QProcess::execute("flite", {"-voice", "kal16", "-t", text, "-o", path}) != 0)
        return {};
    auto file = Platform::AudioFile::openForReading(path);
    const auto frames = file.read(std::uint32_t(file.length()));
    return Platform::convertToMono(frames, file.channels(), file.sampleRate(), 16000,
                                   std::uint32_t(file.length() * 16000 / file.sampleRate()) + 16);
}

void transducerLoad(benchmark::State& state) {
    if (absent(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(loadRecognizer(Transducer::threads()));
}
BENCHMARK(transducerLoad)->Unit(benchmark::kMillisecond)->Iterations(2);

void transducerMemory(benchmark::State& state) {
    if (absent(state))
        return;
    std::shared_ptr<SpeechRecognition::Recognizer> recognizer;
    for (auto _ : state)
        recognizer = loadRecognizer(Transducer::threads());
    state.counters["residentMB"] = residentMegabytes();
}
BENCHMARK(transducerMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void transducerRealTimeFactor(benchmark::State& state) {
    if (absent(state))
        return;
    const auto samples = speech();
    if (samples.empty()) {
        state.SkipWithError("needs flite");
        return;
    }
    const auto recognizer = loadRecognizer(1);
    for (auto _ : state) {
        const auto decoding = recognizer->makeDecoderState(2);
        benchmark::DoNotOptimize(recognizer->transcribe(samples, *decoding, std::nullopt));
    }
    const double seconds = double(samples.size()) / 16000;
    state.counters["audioSeconds"] = seconds;
    state.counters["rtf"] = benchmark::Counter(
        seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(transducerRealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

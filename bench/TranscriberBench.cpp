#include "Bench/Bench.h"
#include "Platform/Linux/PocketsphinxSpeech.h"
#include "SelfTests.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

// The speech engine on this machine's recogniser (pocketsphinx with the distribution's English
// model), on speech that flite synthesises when the benchmark starts.
//   load:    model load time (target under 1 s)
//   rtf:     seconds of decoding per second of audio on one core (target under 0.15)
//   memory:  resident memory with the model loaded (target under 250 MB)
//   quality: word error rate against pocketsphinx_continuous with its default settings

using Platform::SpeechRecognition;

namespace {

const QString distributedModel = "/usr/share/pocketsphinx/model/en-us";

struct Sentence {
    const char* voice;
    const char* text;
};

const std::vector<Sentence> sentences{
    {"slt", "please send the report to my manager"},
    {"slt", "the meeting starts at ten tomorrow morning"},
    {"slt", "can you call me back later today"},
    {"rms", "i will be home in twenty minutes"},
    {"rms", "we need to buy milk and bread"},
    {"rms", "the weather looks good for the weekend"},
    {"awb", "let me know when you are ready"},
    {"awb", "thanks for your help with the project"},
    {"kal16", "the train leaves at half past six"},
    {"kal16", "please remind me to water the plants"},
};

QTemporaryDir& workFolder() {
    static QTemporaryDir dir;
    return dir;
}

QString modelFolder() {
    const QString folder = workFolder().filePath("en-us-v2");
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        for (const QString& name : {"en-us", "en-us.lm.bin", "cmudict-en-us.dict"})
            QFile::link(distributedModel + "/" + name, folder + "/" + name);
    }
    return folder;
}

QString run(const QString& command) {
    QString output;
    if (FILE* pipe = popen(command.toLocal8Bit().constData(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += QString::fromLocal8Bit(buffer);
        pclose(pipe);
    }
    return output.trimmed();
}

// Each sentence spoken into a 16 kHz WAVE file, made once.
const std::vector<QString>& clips() {
    static const std::vector<QString> made = [] {
        std::vector<QString> paths;
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const QString raw = workFolder().filePath(QString("raw-%1.wav").arg(i));
            run(QString("flite -voice %1 -t '%2' -o %3")
                    .arg(sentences[i].voice, sentences[i].text, raw));
            const QString base = workFolder().filePath(QString("clip-%1").arg(i));
            Bench::write(SelfTests::loadSamples(raw), sentences[i].text, base);
            paths.push_back(base + ".wav");
        }
        return paths;
    }();
    return made;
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

std::shared_ptr<SpeechRecognition::Recognizer> loadRecognizer() {
    Platform::Linux::PocketsphinxSpeech package;
    auto recognizer = package.makeRecognizer();
    recognizer->initialize(package.loadModels(modelFolder(), SpeechRecognition::ModelVersion::v2));
    return recognizer;
}

QString hear(SpeechRecognition::Recognizer& recognizer, const std::vector<float>& samples) {
    const auto state = recognizer.makeDecoderState(2);
    return recognizer.transcribe(samples, *state, std::nullopt).text.trimmed();
}

int wordErrors(const QString& reference, const QString& heard) {
    const QStringList want = reference.split(' ', Qt::SkipEmptyParts);
    const QStringList got = heard.split(' ', Qt::SkipEmptyParts);
    std::vector<int> row(got.size() + 1);
    for (int j = 0; j <= got.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= want.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= got.size(); ++j) {
            const int above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (want[i - 1] == got[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[got.size()];
}

void modelLoad(benchmark::State& state) {
    modelFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadRecognizer());
}
BENCHMARK(modelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void residentMemory(benchmark::State& state) {
    const double before = residentMegabytes();
    std::shared_ptr<SpeechRecognition::Recognizer> recognizer;
    for (auto _ : state)
        recognizer = loadRecognizer();
    hear(*recognizer, SelfTests::loadSamples(clips().front()));
    state.counters["residentMB"] = residentMegabytes();
    state.counters["modelMB"] = residentMegabytes() - before;
}
BENCHMARK(residentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The decoding time over the audio's duration, for every clip in turn.
void realTimeFactor(benchmark::State& state) {
    const auto recognizer = loadRecognizer();
    std::vector<std::vector<float>> audio;
    double seconds = 0;
    for (const auto& clip : clips()) {
        audio.push_back(SelfTests::loadSamples(clip));
        seconds += audio.back().size() / 16000.0;
    }
    for (auto _ : state)
        for (const auto& samples : audio)
            benchmark::DoNotOptimize(hear(*recognizer, samples));
    state.counters["audioSeconds"] = seconds;
    state.counters["rtf"] = benchmark::Counter(
        seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(realTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Word error rate of the engine and of the reference decoder on the same files.
void wordErrorRate(benchmark::State& state) {
    const auto recognizer = loadRecognizer();
    int words = 0, ours = 0, reference = 0;
    for (auto _ : state) {
        words = ours = reference = 0;
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const QString text = sentences[i].text;
            words += text.split(' ').size();
            ours += wordErrors(text, hear(*recognizer, SelfTests::loadSamples(clips()[i])));
            const QString decoded =
                run(QString("pocketsphinx_continuous -infile %1 2>/dev/null").arg(clips()[i]));
            reference += wordErrors(text, decoded);
        }
    }
    state.counters["words"] = words;
    state.counters["werEngine"] = static_cast<double>(ours) / words;
    state.counters["werReference"] = static_cast<double>(reference) / words;
}
BENCHMARK(wordErrorRate)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

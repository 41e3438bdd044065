#include "../tests/Support/WordErrors.h"
#include "Modes/SelfTests.h"
#include "Speech/Linux/PocketsphinxSpeech.h"
#include "Tools/Bench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <optional>

// The speech engine on this machine's recogniser (pocketsphinx with the distribution's English
// model), on speech that flite synthesises when the benchmark starts.
//   load:    model load time (target under 1 s)
//   rtf:     seconds of decoding per second of audio on one core (target under 0.15), and in
//            wall-clock time with two decoders side by side on a clip given whole
//   memory:  resident memory with the model loaded (target under 250 MB)
//   quality: word error rate against pocketsphinx_continuous with its default settings
//   command: "tavrin --transcribe" of a 2 s clip, process start and loads included (target 1 s)
// Load, memory and quality are the application's, with its one decoder.

using Speech::SpeechRecognition;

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
        for (const char* name : {"en-us", "en-us.lm.bin", "cmudict-en-us.dict"})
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

// Each sentence spoken into a 16 kHz WAVE file, made once; with a ratio, room noise added at
// that many decibels below the speech.
std::vector<QString> makeClips(std::optional<float> snrDB) {
    std::vector<QString> paths;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const QString raw = workFolder().filePath(QString("raw-%1.wav").arg(i));
        if (!QFile::exists(raw))
            run(QString("flite -voice %1 -t '%2' -o %3")
                    .arg(sentences[i].voice, sentences[i].text, raw));
        auto samples = SelfTests::loadSamples(raw);
        if (snrDB)
            samples = Bench::addNoise(samples, *snrDB, i);
        const QString base =
            workFolder().filePath(QString("clip-%1-%2").arg(i).arg(snrDB ? *snrDB : -1));
        Bench::write(samples, sentences[i].text, base);
        paths.push_back(base + ".wav");
    }
    return paths;
}

const std::vector<QString>& clips() {
    static const auto made = makeClips(std::nullopt);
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

std::shared_ptr<SpeechRecognition::Recognizer> loadRecognizer(int decoders = 1) {
    Speech::Linux::PocketsphinxSpeech package(decoders);
    auto recognizer = package.makeRecognizer();
    recognizer->initialize(package.loadModels(modelFolder(), SpeechRecognition::ModelVersion::v2));
    return recognizer;
}

QString hear(SpeechRecognition::Recognizer& recognizer, const std::vector<float>& samples) {
    const auto state = recognizer.makeDecoderState(2);
    return recognizer.transcribe(samples, *state, std::nullopt).text.trimmed();
}

void modelLoad(benchmark::State& state) {
    modelFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadRecognizer());
}
BENCHMARK(modelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file mode as a user runs it, on the installed model: start, loads, pipeline and exit.
void transcribeCommand(benchmark::State& state) {
    const QString tavrin = QFileInfo("/proc/self/exe").canonicalPath() + "/tavrin";
    const QString clip = clips().front();
    for (auto _ : state) {
        QProcess command;
        command.start(tavrin, {"--transcribe", clip});
        if (!command.waitForFinished(60000) || command.exitCode() != 0) {
            state.SkipWithError(("--transcribe failed: " + command.readAll()).constData());
            break;
        }
    }
    state.counters["clipSeconds"] = double(SelfTests::loadSamples(clip).size()) / 16000;
    state.counters["target_ms"] = 1000;
}
BENCHMARK(transcribeCommand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
//   argument: the number of decoders.
void realTimeFactor(benchmark::State& state) {
    const auto recognizer = loadRecognizer(int(state.range(0)));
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
BENCHMARK(realTimeFactor)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Word error rate of the engine and of the reference decoder on the same files.
//   argument: the signal-to-noise ratio of added room noise in dB, or 0 for clean speech.
void wordErrorRate(benchmark::State& state) {
    const auto recognizer = loadRecognizer();
    const auto files = state.range(0) ? makeClips(static_cast<float>(state.range(0))) : clips();
    int words = 0, ours = 0, reference = 0;
    for (auto _ : state) {
        words = ours = reference = 0;
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const QString text = sentences[i].text;
            words += text.split(' ').size();
            ours += wordErrors(text, hear(*recognizer, SelfTests::loadSamples(files[i])));
            const QString decoded =
                run(QString("pocketsphinx_continuous -infile %1 2>/dev/null").arg(files[i]));
            reference += wordErrors(text, decoded);
        }
    }
    state.counters["words"] = words;
    state.counters["werEngine"] = static_cast<double>(ours) / words;
    state.counters["werReference"] = static_cast<double>(reference) / words;
}
// The vocabulary booster on sentences around names and product terms, and on sentences that hold
// none of them, all with the same vocabulary.
//   fixed:    share of the term sentences whose boosted text has the term and plain text has not
//   worse:    share of the term sentences whose other words came out worse
//   inserted: share of the sentences without terms that boosting changed
//   addedTime: the booster's time over the plain transcription's time
const QStringList vocabulary{"Tavrin", "Grafana", "Kubernetes", "Jupyter",
                             "Figma",  "Trello",  "Zelensky",   "Postgres"};

const std::vector<Sentence> termSentences{
    {"slt", "please ask Tavrin to open the dashboard"},
    {"rms", "the Grafana panel shows the error rate"},
    {"awb", "we deploy the service on Kubernetes every week"},
    {"slt", "open the Jupyter notebook for the analysis"},
    {"rms", "send me the Figma link before lunch"},
    {"awb", "move the card to done in Trello"},
    {"slt", "the news about Zelensky came this morning"},
    {"rms", "the Postgres database needs a backup"},
};

const std::vector<Sentence> plainSentences{
    {"slt", "please ask him to open the window"},
    {"rms", "the report is ready for review"},
    {"awb", "we will meet at the station at noon"},
    {"slt", "can you send the files again"},
};

struct Boosted {
    QString plain;
    QString boosted;
    double plainSeconds = 0;
    double boostSeconds = 0;
};

Boosted boostOnce(SpeechRecognition::Recognizer& recognizer, SpeechRecognition& package,
                  const QString& spotterFolder, const Sentence& sentence, int index) {
    const QString raw = workFolder().filePath(QString("boost-%1.wav").arg(index));
    if (!QFile::exists(raw))
        run(QString("flite -voice %1 -t '%2' -o %3").arg(sentence.voice, sentence.text, raw));
    const auto samples = SelfTests::loadSamples(raw);
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto state = recognizer.makeDecoderState(2);
    const auto heard = recognizer.transcribe(samples, *state, std::nullopt);
    const auto transcribed = Clock::now();
    const auto models = package.loadKeywordSpotterModels(spotterFolder);
    static const auto tokenizer = package.loadTokenizer(spotterFolder);
    static const auto spotter = package.makeKeywordSpotter(models, models->vocabularySize());
    const auto boostStarted = Clock::now();
    SpeechRecognition::VocabularyContext context;
    for (const QString& term : vocabulary)
        context.terms.push_back({term, {}, {}, {}, tokenizer->encode(term), {}});
    const auto spotted = spotter->spot(samples, context, std::nullopt);
    const auto rescorer = package.makeRescorer(spotter, context, {}, spotterFolder);
    const auto rescored =
        rescorer->rescore(heard.text, *heard.tokenTimings, spotted, 4.5f, 0.5, 0.52f);
    const auto finished = Clock::now();
    return {heard.text, rescored.changed ? rescored.text : heard.text,
            std::chrono::duration<double>(transcribed - started).count(),
            std::chrono::duration<double>(finished - boostStarted).count()};
}

QString withoutTerms(QString text) {
    for (const QString& term : vocabulary)
        text.replace(term, "", Qt::CaseInsensitive);
    return text.toLower().simplified();
}

void boostQuality(benchmark::State& state) {
    Speech::Linux::PocketsphinxSpeech package;
    const auto recognizer = loadRecognizer();
    const QString spotterFolder = workFolder().filePath("kws-110m");
    QDir().mkpath(spotterFolder);
    for (const char* name : {"en-us", "cmudict-en-us.dict"})
        QFile::link(distributedModel + "/" + name, spotterFolder + "/" + name);
    int fixed = 0, worse = 0, inserted = 0;
    double plainSeconds = 0, boostSeconds = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < termSentences.size(); ++i) {
            const auto result =
                boostOnce(*recognizer, package, spotterFolder, termSentences[i], int(i));
            const QString term = vocabulary[int(i)];
            if (result.boosted.contains(term) && !result.plain.contains(term))
                ++fixed;
            const QString reference = withoutTerms(termSentences[i].text);
            if (wordErrors(reference, withoutTerms(result.boosted)) >
                wordErrors(reference, withoutTerms(result.plain)))
                ++worse;
            plainSeconds += result.plainSeconds;
            boostSeconds += result.boostSeconds;
        }
        for (std::size_t i = 0; i < plainSentences.size(); ++i) {
            const auto result =
                boostOnce(*recognizer, package, spotterFolder, plainSentences[i], int(100 + i));
            if (result.boosted != result.plain)
                ++inserted;
            plainSeconds += result.plainSeconds;
            boostSeconds += result.boostSeconds;
        }
    }
    state.counters["fixed"] = double(fixed) / termSentences.size();
    state.counters["worse"] = double(worse) / termSentences.size();
    state.counters["inserted"] = double(inserted) / plainSentences.size();
    state.counters["addedTime"] = boostSeconds / plainSeconds;
}
BENCHMARK(boostQuality)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(wordErrorRate)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(20)->Arg(10);

} // namespace

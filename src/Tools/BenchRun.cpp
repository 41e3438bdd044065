/*
 * Measures speech engines against a folder of recorded clips with known text. run loads the clips
 * on a serial queue, picks the engines, then gives each one its own EngineRun, which loads it,
 * lets it hear the clips one after another and prints its figures. Errors and word counts are
 * pooled per condition in that object, while bad transcriptions go into one list shared by the
 * engines and printed last. An engine that fails does not stop the others, but it makes the result
 * false.
 */
#include "Tools/BenchRun.h"

#include "Modes/SelfTests.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/QueueWork.h"
#include "Runtime/RegularFile.h"
#include "Runtime/Scheduler.h"
#include "Speech/SpeechModels.h"
#include "Tools/BenchScoring.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <map>

namespace Bench {

namespace {

constexpr double sampleRate = 16000;
constexpr int worstMisses = 12;
constexpr int missErrors = 3;
// Matched with case, so a name ending in .WAV is not taken as a clip.
const QStringList audioExtensions{"wav", "aiff", "m4a"};
// Both the suffixes looked for in clip names and the columns of the report, in this order.
const QStringList conditions{"clean", "noisy", "fast"};

// The text's lines, and a line break after them.
void say(const QString& text) {
    Runtime::printLines(text + u'\n');
}

// A clip's sentence is short; a text beside it that is larger, or is no regular file, is not
// one.
constexpr qint64 clipTextSizeLimit = qint64(1) << 20;

std::optional<QString> readText(const QString& path) {
    const auto read = Runtime::readRegularFile(path, clipTextSizeLimit);
    if (!read.bytes)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the file an error instead of input kept for
    // a next call. The decoding happens when the result becomes a QString, so hasError is asked
    // after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(*read.bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<Clip> clipAt(const QFileInfo& entry) {
    const QString name = entry.fileName();
    const auto dot = name.lastIndexOf(u'.');
    // Refuses names without a dot and names whose only dot comes first, such as .wav, which have
    // no stem.
    if (dot <= 0 || !audioExtensions.contains(name.mid(dot + 1)))
        return std::nullopt;
    const QString stem = name.left(dot);
    const auto reference = readText(entry.dir().filePath(stem + ".txt"));
    if (!reference)
        return std::nullopt;
    try {
        return Clip{entry.filePath(), *reference, condition(stem),
                    SelfTests::loadSamples(entry.filePath())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Paths in the order of their Unicode scalar values once composed; plain byte order for ASCII.
bool pathBefore(const Clip& a, const Clip& b) {
    // QString's own order compares UTF-16 units, which puts U+1F600 (first unit D83D) before
    // U+FF01; comparing UCS-4 values puts it after.
    const auto left = composed(a.url).toUcs4();
    const auto right = composed(b.url).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

struct Tally {
    int errors = 0;
    int words = 0;
};

// Keeps the engine's name as text, since run has released the engine by the time the misses are
// printed.
struct Miss {
    QString engine;
    QString reference;
    QString heard;
};

QString rate(const std::map<QString, Tally>& tallies, const QString& key) {
    const auto found = tallies.find(key);
    // The dash fills the same six columns as a rate. A rate can pass 100%, since extra words count
    // too: 3 errors against 2 words print 150.0%.
    if (found == tallies.end() || found->second.words < 1)
        return QStringLiteral("   \u2013  ");
    return QString::asprintf("%5.1f%%", found->second.errors * 100.0 / found->second.words);
}

// One engine's run over every clip.
class EngineRun {
public:
    EngineRun(Engine& engine, const std::vector<Clip>& clips, std::vector<Miss>& misses)
        : engine(engine), clips(clips), misses(misses) {}

    // False when the engine did not load; it has printed why.
    Task<bool> load() {
        auto& clock = Runtime::scheduler();
        const double start = clock.now();
        try {
            Task<void> loading = engine.load();
            co_await loading;
        } catch (...) {
            say(engine.name() +
                ": load failed: " + Speech::localizedDescription(std::current_exception()) + "\n");
            co_return false;
        }
        loadSeconds = clock.now() - start;
        co_return true;
    }

    Task<void> hearAll() {
        // The first transcription's one-time costs stay out of the mean.
        try {
            // This answer and any failure are dropped; the loop hears the first clip again and
            // counts it. The clip list must not be empty, which run has checked.
            Task<QString> warmUp = engine.transcribe(clips.front().url, clips.front().samples);
            co_await warmUp;
        } catch (...) {
        }
        for (const Clip& clip : clips) {
            Task<void> heard = hear(clip);
            co_await heard;
        }
    }

    void report() const {
        say(engine.name());
        QString line = "  WER  all " + rate(tallies, "all");
        for (const QString& key : conditions + QStringList{"yours"})
            line += "   " + key + " " + rate(tallies, key);
        say(line);
        // Failed clips add no time, so they are left out of the divisor too: 40 clips, 4 failures
        // and 9 seconds give 250 ms. The floor of 1 avoids dividing by zero when every clip
        // failed.
        const int heard = std::max(int(clips.size()) - failed, 1);
        say(QString::asprintf("  speed %.0f ms/clip   load %.1fs", seconds * 1000 / heard,
                              loadSeconds) +
            (failed > 0 ? "   failures " + QString::number(failed) : QString()) + "\n");
    }

    int failures() const { return failed; }

private:
    Task<void> hear(const Clip& clip) {
        auto& clock = Runtime::scheduler();
        const double start = clock.now();
        QString text;
        try {
            Task<QString> hearing = engine.transcribe(clip.url, clip.samples);
            text = co_await hearing;
        } catch (...) {
            ++failed;
            co_return;
        }
        // Taken before scoring, so the time spent comparing words is not charged to the engine.
        seconds += clock.now() - start;
        const auto [errors, words] = wordErrors(clip.reference, text);
        for (const QString& key : {QStringLiteral("all"), clip.condition}) {
            tallies[key].errors += errors;
            tallies[key].words += words;
        }
        if (errors >= missErrors)
            misses.push_back({engine.name(), clip.reference, text});
    }

    Engine& engine;
    const std::vector<Clip>& clips;
    std::vector<Miss>& misses;
    std::map<QString, Tally> tallies;
    int failed = 0;
    double seconds = 0;
    double loadSeconds = 0;
};

Roster chosen(Roster engines, const std::optional<QString>& only) {
    if (!only)
        return engines;
    Roster kept;
    for (auto& engine : engines)
        if (engine->name().toLower().contains(only->toLower()))
            kept.push_back(std::move(engine));
    return kept;
}

void printMisses(const std::vector<Miss>& misses) {
    if (misses.empty())
        return;
    // The 3 in this heading repeats missErrors and has to change with it.
    say("Worst misses (3+ word errors):");
    for (std::size_t i = 0; i < misses.size() && i < std::size_t(worstMisses); ++i)
        say("  [" + misses[i].engine + "]\n    ref: " + misses[i].reference +
            "\n    got: " + misses[i].heard);
}

} // namespace

QString condition(const QString& name) {
    // Only the ending counts: v2-s5-noisy is noisy, and a name ending in unclean is clean.
    for (const QString& known : conditions)
        if (name.endsWith(known))
            return known;
    return "yours";
}

std::vector<Clip> clips(const QString& dir) {
    std::vector<Clip> found;
    const auto entries = QDir(dir).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        if (auto clip = clipAt(entry))
            found.push_back(std::move(*clip));
    // Paths that compose to the same text compare equal and keep the order of the listing.
    std::stable_sort(found.begin(), found.end(), pathBefore);
    return found;
}

Task<bool> run(QString dir, std::optional<QString> only, std::function<Roster()> makeRoster) {
    const auto queue = Runtime::makeSerialQueue("tavrin.bench");
    Task<std::vector<Clip>> listing =
        onQueue<std::vector<Clip>>(*queue, [dir] { return clips(dir); });
    const std::vector<Clip> found = co_await listing;
    if (found.empty()) {
        say("BENCH FAIL: no clips in " + dir);
        co_return false;
    }
    double samples = 0;
    for (const Clip& clip : found)
        samples += double(clip.samples.size());
    say(QString::asprintf("BENCH: %d clips, %.0fs of audio\n", int(found.size()),
                          samples / sampleRate));
    // The roster is built only once there are clips, so an empty folder costs no engine set-up.
    Roster engines = chosen(makeRoster(), only);
    if (engines.empty()) {
        say("BENCH FAIL: no engine matches " + only.value_or(QString()));
        co_return false;
    }
    std::vector<Miss> misses;
    bool failed = false;
    int completed = 0;
    for (auto& engine : engines) {
        EngineRun running(*engine, found, misses);
        Task<bool> loading = running.load();
        if (!co_await loading) {
            failed = true;
            continue;
        }
        Task<void> hearing = running.hearAll();
        co_await hearing;
        running.report();
        failed = failed || running.failures() > 0;
        completed += running.failures() == 0 ? 1 : 0;
        // Lets go of this engine before the next one loads, so their memory need not be held
        // together.
        engine.reset();
    }
    printMisses(misses);
    if (completed > 0 && !failed)
        co_return true;
    say("BENCH FAIL: one or more engines did not complete");
    co_return false;
}

} // namespace Bench

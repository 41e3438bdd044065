/*
 * Turns one recording into the text to type and a log line that accounts for each step. `run` cuts
 * the recording to its speech, stops early on silence or a lack of voice, waits for the model if
 * it is not on disk, pads the speech, recognises it, splits off a spoken key, corrects, optionally
 * polishes and cleans up the text. It reaches the engine only through the functions in
 * `SpeechEngine`, which `speechOf` binds to a `Transcriber`. What the steps measure is gathered in
 * a `Detail`, which `detailLine` words. `hearOpening` works apart from that chain, handing the
 * engine the start of a recording.
 */
#include "Dictation/DictationPipeline.h"

#include "Dictation/ModelDownload.h"
#include "Dictation/Polisher.h"
#include "Dictation/SilenceTrimmer.h"
#include "Model/Preferences.h"
#include "Platform/Log.h"
#include "Runtime/Timeout.h"
#include "Speech/SpeechModels.h"
#include "Text/WordCompare.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace DictationPipeline {

namespace {

// The term, screen word and alias lengths are counted in user-perceived characters, not UTF-16
// units, so an accented letter or an emoji counts once.
constexpr qsizetype shortestTerm = 3;
constexpr qsizetype longestTerm = 40;
constexpr qsizetype shortestScreenWord = 4;
constexpr int maxScreenTerms = 40;
constexpr qsizetype shortestAlias = 3;
// `keptAtEnd` looks for the last 5 words heard among the last 5 + 3 = 8 polished ones, so a few
// words added by the polish do not push a kept word out of view.
constexpr qsizetype keptWindow = 5;
constexpr qsizetype keptPoolExtra = 3;

// Where each user-perceived character begins, and the text's end.
std::vector<qsizetype> graphemeStarts(const QString& text) {
    // The finder answers -1 once past the end, which stops the loop. "abc" gives 0, 1, 2, 3 and an
    // empty text gives just 0, so the number of characters is one less than the number of entries.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::vector<qsizetype> starts{0};
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        starts.push_back(at);
    return starts;
}

qsizetype graphemes(const QString& text) {
    return qsizetype(graphemeStarts(text).size()) - 1;
}

// Whether the character at `start` is a letter or a number, by its base scalar.
bool letterOrNumberAt(const QString& text, qsizetype start) {
    // Two UTF-16 units are enough for a surrogate pair; when the first unit is a whole character
    // by itself, the second is simply ignored.
    const QList<uint> base = text.mid(start, 2).toUcs4();
    return !base.isEmpty() && QChar::isLetterOrNumber(base.first());
}

// Accepts a term of 3 to 40 characters that begins and ends with a letter or number: "C++" is long
// enough but ends in a plus, so it is refused. The length test must come first, as it keeps the
// index `length - 1` valid.
bool usableWritten(const QString& text) {
    const auto starts = graphemeStarts(text);
    const qsizetype length = qsizetype(starts.size()) - 1;
    if (length < shortestTerm || length > longestTerm)
        return false;
    return letterOrNumberAt(text, starts.front()) && letterOrNumberAt(text, starts[length - 1]);
}

QString seconds(qsizetype samples, int decimals) {
    return QString::asprintf(decimals == 1 ? "%.1f" : "%.2f", double(samples) / sampleRate);
}

// `paddingFor` never lifts speech that fits one pass above `onePassSamples`, so a larger `sent`
// means the speech itself was too long. Within one pass, `sent - n` is exactly the silence added.
QString onePassOrSplit(const Detail& detail) {
    const qsizetype n = detail.keptTo - detail.keptFrom;
    if (detail.sent > onePassSamples)
        return QString("split in parts (over 15 s)") +
               (detail.padded ? " with 0.5 s silence added" : "");
    if (detail.padded)
        return "in one pass with " + seconds(detail.sent - n, 2) + " s silence added";
    return "in one pass without the added silence";
}

// "1 word", "2 words".
QString wordsCounted(qsizetype count) {
    return QString::number(count) + (count == 1 ? " word" : " words");
}

QString heardPiece(const Detail& detail) {
    QString piece = "heard " + wordsCounted(detail.heardWords);
    // The engine counts time from the start of the kept speech, so the cut at the front is added
    // back: speech kept from sample 8000 at 16 kHz with a last word ending at 2.0 s is reported as
    // 2.5 s into the recording.
    if (detail.lastHeardEnd)
        piece += QString::asprintf(", last one ends at %.1f s",
                                   double(detail.keptFrom) / sampleRate + *detail.lastHeardEnd);
    if (detail.confidence)
        piece += QString::asprintf(", confidence %.2f", *detail.confidence);
    return piece;
}

QString polishPiece(const Detail::Polish& polish) {
    if (!polish.ran)
        return "polish off";
    // `run` fills in the word counts only when the polish returned a text, so a polish that ran
    // without them gave nothing to use.
    if (!polish.wordsIn)
        return QString::asprintf("polish not used after %.1f s", polish.seconds);
    return QString("polish %1 in, %2 out in %3 s, kept %4 of the last %5 heard")
        .arg(wordsCounted(*polish.wordsIn))
        .arg(polish.wordsOut)
        .arg(QString::asprintf("%.1f", polish.seconds))
        .arg(polish.kept)
        .arg(std::min(*polish.wordsIn, int(keptWindow)));
}

constexpr double promptPolishSeconds = 6;
constexpr double polishSeconds = 4;

int wordCount(const QString& text) {
    return int(Polisher::wordList(text).size());
}

double elapsedSince(double start) {
    return Runtime::scheduler().now() - start;
}

// Recognition keeps only the text.
Task<QString> transcribedText(Transcriber& transcriber, std::vector<float> samples,
                              std::vector<BoostTerm> terms) {
    Task<Transcriber::Heard> heard =
        transcriber.transcribeWithConfidence(std::move(samples), std::move(terms));
    co_return (co_await heard).text;
}

// A string view need not end in a null character, so its length is passed along.
QString named(std::string_view raw) {
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

} // namespace

// One buffer of silence is built at the first call and shared from then on; its length is the most
// that `paddingFor` can ask for.
const std::vector<float>& endPadding() {
    static const std::vector<float> silence(paddingSamples, 0.0f);
    return silence;
}

// Speech within one pass is padded only up to the limit, so that the silence cannot force a split.
// With the 15 s and 0.5 s the log names, 14 s gets 0.5 s, 14.8 s gets 0.2 s, exactly 15 s gets
// none, and 16 s, split anyway, gets the full 0.5 s.
qsizetype paddingFor(qsizetype length) {
    if (length > onePassSamples)
        return paddingSamples;
    return std::min(onePassSamples - length, paddingSamples);
}

// Keeps the order of the vocabulary, which matters to `boostTerms`: of two entries with the same
// written form, the first wins.
std::vector<VocabEntry> inScope(const std::vector<VocabEntry>& vocabulary, AppCategory category) {
    std::vector<VocabEntry> kept;
    std::copy_if(vocabulary.begin(), vocabulary.end(), std::back_inserter(kept),
                 [category](const VocabEntry& entry) { return entry.appliesTo(category); });
    return kept;
}

// Vocabulary goes in before the context words, so a word found in both keeps its spoken forms and
// is not marked as coming from the context. Duplicates are matched without regard to case.
std::vector<BoostTerm> boostTerms(const std::vector<VocabEntry>& vocabulary,
                                  const QStringList& context) {
    QSet<QString> taken;
    std::vector<BoostTerm> terms;
    for (const VocabEntry& entry : vocabulary) {
        QString text = entry.written;
        while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
            text.remove(0, 1);
        while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
            text.chop(1);
        if (text.isEmpty() || !usableWritten(text) || taken.contains(text.toLower()))
            continue;
        taken.insert(text.toLower());
        QStringList aliases;
        // Spoken forms under 3 characters are dropped, yet the term itself stays even if no alias
        // is left.
        for (const QString& form : entry.spokenForms())
            if (graphemes(form) >= shortestAlias)
                aliases << form;
        terms.push_back({text, aliases, false});
    }
    int screenTerms = 0;
    for (const QString& word : context) {
        // Only words actually added count towards the 40; short or already taken ones do not use
        // up a place.
        if (screenTerms >= maxScreenTerms)
            break;
        if (graphemes(word) < shortestScreenWord || taken.contains(word.toLower()))
            continue;
        taken.insert(word.toLower());
        terms.push_back({word, {}, true});
        ++screenTerms;
    }
    return terms;
}

QString audioSummary(std::span<const float> samples) {
    // Returning here also avoids dividing by zero in the average below.
    if (samples.empty())
        return "0.0 s";
    float peak = 0;
    float squares = 0;
    for (const float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
        squares += sample * sample;
    }
    // The figure logged as "avg" is the root mean square, so positive and negative samples do not
    // cancel out.
    const float rms = std::sqrt(squares / float(samples.size()));
    return QString::asprintf("%.1f s, peak %.2f, avg %.3f", double(samples.size()) / sampleRate,
                             double(peak), double(rms));
}

// Counts how many of the last words heard survive near the end of the polished text, in whatever
// order. Spoken "a b c" against polished "b c d" gives k = 3, a pool of all three polished words,
// and 2 kept.
int keptAtEnd(const QStringList& spoken, const QStringList& polished) {
    const qsizetype k = std::min(keptWindow, spoken.size());
    QStringList pool = polished.mid(std::max<qsizetype>(0, polished.size() - (k + keptPoolExtra)));
    int kept = 0;
    // A match is removed from the pool, so a word said three times but left once by the polish
    // counts once.
    for (const QString& word : spoken.mid(spoken.size() - k))
        if (pool.removeOne(word))
            ++kept;
    return kept;
}

QString detailLine(const Detail& detail) {
    QStringList pieces;
    pieces << "recorded " + detail.recording;
    pieces << "speech kept " + seconds(detail.keptFrom, 1) + " to " + seconds(detail.keptTo, 1) +
                  " s";
    pieces << "model got " + seconds(detail.sent, 1) + " s " + onePassOrSplit(detail) +
                  QString::asprintf(" and took %.1f s with word matching",
                                    detail.recognitionSeconds);
    pieces << heardPiece(detail);
    if (detail.key)
        pieces << "took off a spoken " + named(TextProcessor::rawValue(*detail.key)) + " key";
    pieces << "app " + named(rawValue(detail.category)) + ", style " +
                  named(rawValue(detail.style));
    // The count is a difference in words, so corrections that add words make it negative, and it
    // is then left out.
    if (detail.correctionsRemoved > 0)
        pieces << "corrections took out " + wordsCounted(detail.correctionsRemoved) +
                      " before polish";
    pieces << polishPiece(detail.polish);
    pieces << "typed " + wordsCounted(detail.typedWords);
    return "dictation detail: " + pieces.join("; ");
}

// `prefs` is held by reference across every wait, so it must outlive the task. Silence and a lack
// of voice end in an empty `Result` without a detail line; later outcomes, even with nothing to
// type, return the full one.
Task<Result> run(std::vector<float> samples, SpeechEngine speech, AppCategory category,
                 InsertionContext insertion, QStringList context, const Preferences& prefs) {
    const auto range = SilenceTrimmer::speechRange(samples);
    if (!range || range->size() == 0) {
        Log::info("dictation: only silence, nothing typed (" + audioSummary(samples) + ")");
        co_return Result{};
    }
    const auto keptBegin = samples.begin() + qsizetype(range->start);
    const auto keptEnd = samples.begin() + qsizetype(range->end);
    // GCC 12 may destroy temporaries of a co_await expression twice: every awaited task is a
    // named local here.
    Task<bool> voiceTest = speech.hasVoice(std::vector<float>(keptBegin, keptEnd));
    // The voice test comes before the wait for the model, so a recording without a voice never
    // waits for a download.
    if (!co_await voiceTest) {
        Log::info("dictation: sound but no voice, nothing typed");
        co_return Result{};
    }
    // The wait ends before the recognition limit starts, so download time does not count against
    // it.
    if (!speech.modelOnDisk()) {
        Task<void> download = speech.waitForModel();
        co_await download;
    }
    const std::vector<BoostTerm> terms = boostTerms(inScope(prefs.vocabulary(), category), context);

    const qsizetype n = qsizetype(range->size());
    const qsizetype padding = paddingFor(n);
    std::vector<float> padded;
    padded.reserve(std::size_t(n + padding));
    padded.assign(keptBegin, keptEnd);
    // `padding` is at most the length of the shared silence, which keeps this range within the
    // buffer.
    padded.insert(padded.end(), endPadding().begin(), endPadding().begin() + padding);
    // The size is taken now because `recognise` moves `padded` away; for the same reason
    // `recognise` can be called only once.
    const qsizetype sent = qsizetype(padded.size());

    const double recognitionStart = Runtime::scheduler().now();
    const std::function<Task<QString>(std::stop_token)> recognise = [&speech, &padded,
                                                                     &terms](std::stop_token stop) {
        return speech.transcribe(std::move(padded), terms, std::move(stop));
    };
    Task<QString> recognition = withTimeout<QString>(recognitionLimit, recognise);
    const QString raw = co_await recognition;
    const double heardAt = Runtime::scheduler().now();
    const double recognitionSeconds = heardAt - recognitionStart;
    // There is no return here: the blank transcript skips polish and cleanup below but still gets
    // its detail line.
    if (raw.trimmed().isEmpty())
        Log::info("dictation: no words heard, nothing typed (" + audioSummary(samples) + ", " +
                  QString::asprintf("%.1f", double(n) / sampleRate) + " s kept)");

    const TextOptions options = prefs.textOptions(category);
    const WritingStyle style = options.style;
    // Without voice commands, or in the verbatim style, the whole transcript stays as text and no
    // key is taken off.
    TextProcessor::KeySplit split{raw, std::nullopt};
    if (prefs.voiceCommands() && style != WritingStyle::verbatim)
        split = TextProcessor::splitTrailingKey(raw);
    const QString corrected = TextProcessor::correctBeforePolish(split.text, options);

    // A transcript of blanks alone was already logged as no words heard.
    const bool nothingToType = corrected.trimmed().isEmpty();
    const double polishStart = Runtime::scheduler().now();
    // When the split leaves only blanks, there is nothing to polish or clean up, but a key that
    // was split off still reaches the `Result`.
    const bool polishRuns = prefs.aiPolish() && style != WritingStyle::verbatim && !nothingToType;
    std::optional<QString> polished;
    if (polishRuns) {
        const bool asPrompt = style == WritingStyle::prompt;
        Task<std::optional<QString>> polish =
            Polisher::polish(corrected, asPrompt, asPrompt ? promptPolishSeconds : polishSeconds);
        polished = co_await polish;
    }
    const double polishElapsed = elapsedSince(polishStart);

    QString final;
    if (!nothingToType) {
        // A polish that was off or gave nothing falls back to the corrected text, so the words
        // heard are not lost with it.
        final = TextProcessor::process(polished.value_or(corrected), options, insertion);
        if (final.trimmed().isEmpty())
            Log::info("dictation: words heard but cleanup left nothing (" + audioSummary(samples) +
                      ")");
    }

    Detail detail;
    detail.recording = audioSummary(samples);
    detail.keptFrom = qsizetype(range->start);
    detail.keptTo = qsizetype(range->end);
    detail.sent = sent;
    detail.padded = padding > 0;
    detail.recognitionSeconds = recognitionSeconds;
    detail.heardWords = wordCount(raw);
    detail.lastHeardEnd = speech.lastHeardEnd();
    detail.confidence = speech.lastConfidence();
    detail.key = split.key;
    detail.category = category;
    detail.style = style;
    detail.correctionsRemoved = wordCount(split.text) - wordCount(corrected);
    detail.polish.ran = polishRuns;
    detail.polish.seconds = polishElapsed;
    if (polished) {
        detail.polish.wordsIn = wordCount(corrected);
        detail.polish.wordsOut = wordCount(*polished);
        detail.polish.kept =
            keptAtEnd(Polisher::wordList(corrected), Polisher::wordList(*polished));
    }
    detail.typedWords = wordCount(final);
    const QString line = detailLine(detail);
    Log::info(line);
    co_return Result{raw, polished, final, split.key, line, heardAt};
}

// The functions hold `transcriber` by reference, so it must outlive the `SpeechEngine` and any
// `run` using it.
SpeechEngine speechOf(Transcriber& transcriber) {
    SpeechEngine speech;
    speech.hasVoice = [&transcriber](std::vector<float> samples) {
        return transcriber.hasVoice(std::move(samples));
    };
    speech.transcribe = [&transcriber](std::vector<float> samples, std::vector<BoostTerm> terms,
                                       std::stop_token) {
        return transcribedText(transcriber, std::move(samples), std::move(terms));
    };
    speech.lastHeardEnd = [&transcriber] {
        return transcriber.lastHeardEnd();
    };
    speech.lastConfidence = [&transcriber]() -> std::optional<double> {
        if (const auto confidence = transcriber.lastConfidence())
            return double(*confidence);
        return std::nullopt;
    };
    speech.modelOnDisk = [] {
        using Speech::ModelKind;
        return Speech::speechModels().modelsExist(
            ModelKind::transcriber, Speech::defaultModelFolder(ModelKind::transcriber));
    };
    speech.waitForModel = [] {
        return ModelDownload::shared().waitUntilReady();
    };
    return speech;
}

// Takes `heldBack` samples off the end of the speech found, not off the end of the recording.
// Speech from 2000 to 80000 with 8000 held back gives 2000 to 72000.
std::optional<SilenceTrimmer::Range> openingOf(std::span<const float> recording,
                                               std::size_t heldBack) {
    const auto range = SilenceTrimmer::speechRange(recording);
    if (!range)
        return std::nullopt;
    // Taking the larger value first keeps the unsigned subtraction from wrapping: an end of 5000
    // with 8000 held back gives 0, which the next test turns into no opening.
    const std::size_t end = std::max(range->end, heldBack) - heldBack;
    if (end <= range->start)
        return std::nullopt;
    return SilenceTrimmer::Range{range->start, end};
}

void hearOpening(const std::vector<float>& recording, Transcriber& transcriber,
                 std::size_t shortest, std::size_t heldBack) {
    // The length is tested after the cut, so the held back samples do not help reach `shortest`.
    // The engine gets its own copy, leaving the recording as it was.
    if (const auto opening = openingOf(recording, heldBack); opening && opening->size() >= shortest)
        transcriber.hearOpening(std::vector<float>(recording.begin() + qsizetype(opening->start),
                                                   recording.begin() + qsizetype(opening->end)));
}

Task<Result> run(std::vector<float> samples, Transcriber& transcriber, AppCategory category,
                 InsertionContext insertion, QStringList context, const Preferences& prefs) {
    Task<Result> running = run(std::move(samples), speechOf(transcriber), category,
                               std::move(insertion), std::move(context), prefs);
    co_return co_await running;
}

} // namespace DictationPipeline

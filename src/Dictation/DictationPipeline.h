#pragma once

#include "Dictation/SilenceTrimmer.h"
#include "Dictation/Transcriber.h"
#include "Runtime/Task.h"
#include "Text/AppCategory.h"
#include "Text/InsertionContext.h"
#include "Text/TextProcessor.h"
#include "Text/VocabEntry.h"
#include "Text/WritingStyle.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

class Preferences;

// Turns one finished 16 kHz mono recording into the text to type: trim, voice test, boost
// terms, padding, recognition, trailing key, corrections, optional polish and the clean-up,
// with one log line of counts and durations (never a dictated word).
namespace DictationPipeline {

inline constexpr double sampleRate = 16000;
// Longer clips are recognised in parts; shorter ones must stay within one pass.
inline constexpr qsizetype onePassSamples = 240000;
inline constexpr qsizetype paddingSamples = 8000;

using BoostTerm = Transcriber::BoostTerm;

struct Result {
    QString raw;
    std::optional<QString> polished;
    QString final;
    std::optional<TextProcessor::TrailingKey> key;
    std::optional<QString> detail;
    // When recognition ended, on the scheduler's clock.
    std::optional<double> heardAt;
    bool operator==(const Result&) const = default;
};

// 0.5 s of silence appended so recognition hears the last word out.
const std::vector<float>& endPadding();
// How many padding samples a trimmed clip of `length` samples gets.
qsizetype paddingFor(qsizetype length);

// The entries that apply to a dictation into an application of `category`, in order.
std::vector<VocabEntry> inScope(const std::vector<VocabEntry>& vocabulary, AppCategory category);
// The vocabulary's written forms (with their spoken forms as aliases), then up to 40 screen
// words; each text once, ignoring case.
std::vector<BoostTerm> boostTerms(const std::vector<VocabEntry>& vocabulary,
                                  const QStringList& context);
// Duration, peak and root mean square of the samples, for log lines.
QString audioSummary(std::span<const float> samples);
// How many of the last five spoken words the end of the polished words still holds.
int keptAtEnd(const QStringList& spoken, const QStringList& polished);

// What the detail line tells about one run; counts and durations only.
struct Detail {
    QString recording; // audioSummary of the whole recording
    qsizetype keptFrom = 0;
    qsizetype keptTo = 0;
    qsizetype sent = 0; // samples given to recognition, padding included
    bool padded = false;
    double recognitionSeconds = 0;
    int heardWords = 0;
    std::optional<double> lastHeardEnd; // seconds into the kept audio
    std::optional<double> confidence;
    std::optional<TextProcessor::TrailingKey> key;
    AppCategory category = AppCategory::other;
    WritingStyle style = WritingStyle::casual;
    int correctionsRemoved = 0;
    struct Polish {
        bool ran = false;
        double seconds = 0;
        std::optional<int> wordsIn; // with wordsOut and kept only when the polish gave text
        int wordsOut = 0;
        int kept = 0;
    } polish;
    int typedWords = 0;
};

QString detailLine(const Detail& detail);

// What a run asks of the speech engine and of the model download.
struct SpeechEngine {
    std::function<Task<bool>(std::vector<float>)> hasVoice;
    // The transcript (boosted); may ignore the stop request of the time-out race.
    std::function<Task<QString>(std::vector<float>, std::vector<BoostTerm>, std::stop_token)>
        transcribe;
    // Of the latest transcription: the end of its last word in seconds, and its confidence.
    std::function<std::optional<double>()> lastHeardEnd;
    std::function<std::optional<double>()> lastConfidence;
    // Whether the speech model is on disk, and the wait for its download otherwise.
    std::function<bool()> modelOnDisk;
    std::function<Task<void>()> waitForModel;
};

// Seconds recognition may take before the run gives up with TimeoutError.
inline constexpr double recognitionLimit = 150;

// One recording, 16 kHz mono, to the text to type. Main thread. Throws the model download's
// error, TimeoutError, or the speech engine's own error.
Task<Result> run(std::vector<float> samples, SpeechEngine speech, AppCategory category,
                 InsertionContext insertion, QStringList context, const Preferences& prefs);
// The speech engine and the shared model download as a run needs them.
SpeechEngine speechOf(Transcriber& transcriber);
Task<Result> run(std::vector<float> samples, Transcriber& transcriber, AppCategory category,
                 InsertionContext insertion, QStringList context, const Preferences& prefs);
// What a run would send of the recording so far, while the recording goes on: the clip the run
// is given next begins with it, unless the recording turns out otherwise. The last `heldBack`
// samples of what it would keep are left out: more recording can move the level that ends the
// speech, and so the end of what is kept, earlier. While the user may still speak that is all of
// the quiet kept after the speech.
std::optional<SilenceTrimmer::Range> openingOf(std::span<const float> recording,
                                               std::size_t heldBack = SilenceTrimmer::trailMargin);
// Once the key is up, only the rest of the tail is still to come, whose quiet moves that level
// little.
inline constexpr std::size_t lateHeldBack = 1600; // 0.1 s
// Hands the speech engine that opening, when it is at least `shortest` samples long.
void hearOpening(const std::vector<float>& recording, Transcriber& transcriber,
                 std::size_t shortest = 0, std::size_t heldBack = SilenceTrimmer::trailMargin);

} // namespace DictationPipeline

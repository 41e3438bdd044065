/*
 * Checks the text of the dictation detail line against dictations whose word counts, sample counts
 * and trimmed range are known beforehand. One synthetic recording is trimmed once, and the
 * resulting range feeds all the Detail values built here. testLines() varies what happened to the
 * words, pathText() varies how many samples were sent, and the checks search the finished lines
 * for expected phrases. Trimming has to succeed first, since the line checks need its range.
 */
#include "Modes/DetailLogTest.h"

#include "Dictation/DictationPipeline.h"
#include "Dictation/SilenceTrimmer.h"
#include "Modes/ModeReport.h"
#include "Text/WordCompare.h"

#include <cmath>

namespace SelfTests {

namespace {

using DictationPipeline::Detail;

// 1 s of near silence, a 1.5 s tone peaking at 0.3, then 0.5 s of near silence.
std::vector<float> testRecording() {
    // At 16,000 samples a second this is 3 s; the tone fills indexes 16000 to 39999 and 8,000
    // quiet samples follow it.
    std::vector<float> samples(48000, 0.0005f);
    // 0.05 radians a sample comes to about 127 Hz at this rate.
    for (int n = 16000; n < 40000; ++n)
        samples[n] = 0.3f * std::sin(0.05f * float(n));
    return samples;
}

// Cuts from start up to, but not including, end. A recording without speech gives an empty vector,
// the same result as an empty recording.
std::vector<float> trimmed(const std::vector<float>& samples) {
    const auto range = SilenceTrimmer::speechRange(samples);
    if (!range)
        return {};
    return {samples.begin() + qsizetype(range->start), samples.begin() + qsizetype(range->end)};
}

// Seven words heard and five left after polish. lineChecks() searches the log line for each heard
// word as a substring, so none of them may occur in the line's own wording, such as "typed" or
// "style".
const QString heard = QStringLiteral("zebra violin harbor quartz mango tulip falcon");
const QString polishedText = QStringLiteral("Zebra violin harbor quartz mango.");

// Counts with the same splitter that feeds keptAtEnd, so both figures rest on one idea of a word.
int words(const QString& text) {
    return int(Polisher::wordList(text).size());
}

// The part all the test dictations share. It describes an unpadded dictation, where sent equals
// the kept range; callers that pretend otherwise change sent and padded themselves.
Detail baseDetail(const std::vector<float>& recording, SilenceTrimmer::Range range) {
    Detail detail;
    detail.recording = DictationPipeline::audioSummary(recording);
    detail.keptFrom = qsizetype(range.start);
    detail.keptTo = qsizetype(range.end);
    detail.sent = qsizetype(range.size());
    return detail;
}

struct Lines {
    QString first, second, third;
};

// The first dictation is padded and polished, the second loses words to corrections, and the third
// ends with a spoken key. Polish is filled in for the first alone; the third relies on that
// default to read "polish off".
Lines testLines(const std::vector<float>& recording, SilenceTrimmer::Range range) {
    Detail first = baseDetail(recording, range);
    // The sample count has to grow along with the flag, because the line is expected to report the
    // added silence as 0.50 s.
    first.sent += DictationPipeline::paddingSamples;
    first.padded = true;
    first.recognitionSeconds = 0.4;
    first.heardWords = words(heard);
    first.lastHeardEnd = 1.6;
    first.confidence = 0.91;
    first.category = AppCategory::messaging;
    first.style = WritingStyle::casual;
    // The last five words heard are harbor, quartz, mango, tulip and falcon. The polished text
    // still has the first three, hence the expected "kept 3 of the last 5 heard".
    first.polish = {
        true, 1.2, words(heard), words(polishedText),
        DictationPipeline::keptAtEnd(Polisher::wordList(heard), Polisher::wordList(polishedText))};
    first.typedWords = words(polishedText);

    Detail second = baseDetail(recording, range);
    second.recognitionSeconds = 0.4;
    second.heardWords = words(heard);
    second.category = AppCategory::documents;
    second.style = WritingStyle::formal;
    second.correctionsRemoved = 3;
    second.typedWords = words(heard);

    // Starts as a copy, so it keeps the second's word counts and timing; the corrections have to
    // be set back to 0.
    Detail third = second;
    third.category = AppCategory::other;
    third.style = WritingStyle::verbatim;
    third.correctionsRemoved = 0;
    third.key = TextProcessor::TrailingKey::enter;
    return {DictationPipeline::detailLine(first), DictationPipeline::detailLine(second),
            DictationPipeline::detailLine(third)};
}

// The sent count is free of the recording's real length, so a 3 s recording can stand in for one
// near the 15 s limit.
QString pathText(const std::vector<float>& recording, SilenceTrimmer::Range range, qsizetype sent,
                 bool padded) {
    Detail detail = baseDetail(recording, range);
    detail.sent = sent;
    detail.padded = padded;
    detail.category = AppCategory::other;
    detail.style = WritingStyle::casual;
    return DictationPipeline::detailLine(detail);
}

void lineChecks(ModeReport& report, const std::vector<float>& recording,
                SilenceTrimmer::Range range) {
    const Lines lines = testLines(recording, range);
    report.print("     " + lines.first);
    // Lowercased because the polished text begins with "Zebra", which a search for "zebra" would
    // otherwise miss.
    const QString lowered = lines.first.toLower();
    int leaked = 0;
    // Each word adds at most one, so the figure is the number of different words found, not of
    // occurrences.
    for (const QString& word : heard.split(' '))
        leaked += lowered.contains(word) ? 1 : 0;
    report.check(leaked == 0, QString("no spoken word in the log line (leaked: %1)").arg(leaked));
    report.check(lines.first.contains("heard 7 words"), "counts the words heard");
    report.check(lines.first.contains("polish 7 words in, 5 out"), "counts polish in and out");
    report.check(lines.first.contains("kept 3 of the last 5 heard"),
                 "says polish dropped 2 of the last 5");
    report.check(lines.first.contains("typed 5 words"), "counts the words typed");
    report.check(lines.first.contains("in one pass with 0.50 s silence added"),
                 "says the audio was padded");
    report.check(lines.first.contains("app messaging, style casual"),
                 "names the app type and style");
    report.check(!lines.first.contains("corrections took out"),
                 "no corrections line when nothing was corrected");
    report.check(lines.second.contains("corrections took out 3 words before polish"),
                 "says a correction removed words before polish");
    report.check(lines.third.contains("polish off") &&
                     lines.third.contains("without the added silence") &&
                     lines.third.contains("spoken enter key"),
                 "polish off, unpadded single pass and a spoken key read right");
}

void pathChecks(ModeReport& report, const std::vector<float>& recording,
                SilenceTrimmer::Range range) {
    const auto path = [&](qsizetype sent, bool padded) {
        return pathText(recording, range, sent, padded);
    };
    // 236000 / 16000 = 14.75 s, still below the 240,000 samples that make 15 s.
    report.check(path(236000, false).contains("in one pass without the added silence"),
                 "14.75 s is one pass, unpadded");
    // 4,000 samples beyond the kept range are 0.25 s, so the reported silence must follow the
    // samples really added, not a fixed half second.
    report.check(path(qsizetype(range.size()) + 4000, true)
                     .contains("in one pass with 0.25 s silence added"),
                 "silence cut short near 15 s says how much");
    // One sample more than 15 s, the smallest count past the limit.
    report.check(path(240001, false).contains("split in parts"), "past 15 s is split");
    // The samples sent exceed the kept range by far more than half a second here, yet a split
    // recording must still read "0.5 s".
    report.check(path(250000, true).contains("split in parts (over 15 s) with 0.5 s silence added"),
                 "a split recording gets the silence too");
}

void keptChecks(ModeReport& report) {
    using DictationPipeline::keptAtEnd;
    // The last five heard are a, b, c, d, the. The later text ends in a, b, c, d, and its sole
    // "the" stands at the very start, so the count is 4 and not 5.
    report.check(keptAtEnd({"the", "a", "b", "c", "d", "the"},
                           {"the", "x", "y", "z", "w", "v", "u", "t", "a", "b", "c", "d"}) == 4,
                 "an earlier 'the' doesn't count as keeping the last one");
    // With fewer than five words heard, the count can reach just the number there are.
    report.check(keptAtEnd({"one", "two"}, {"one", "two"}) == 2, "short dictations count right");
    report.check(keptAtEnd({}, {"x"}) == 0, "nothing heard keeps nothing");
}

} // namespace

// Prints its own summary from failures(), so that line has to come after all the checks. The
// result is true only when no check failed.
bool detailLogTest() {
    ModeReport report("DETAILLOGTEST");
    const std::vector<float> recording = testRecording();
    const auto range = SilenceTrimmer::speechRange(recording);
    // The remaining checks dereference the range, so a tone not recognised as speech ends the test
    // here.
    if (!range) {
        report.check(false, "the tone counts as speech");
        return false;
    }
    const std::vector<float> kept = trimmed(recording);
    report.check(kept == std::vector<float>(recording.begin() + qsizetype(range->start),
                                            recording.begin() + qsizetype(range->end)),
                 "trim cuts exactly the reported range");
    report.check(range->start > 0 && range->end <= 48000, "range sits inside the recording");
    report.check(!SilenceTrimmer::speechRange(std::vector<float>(16000, 0.0f)),
                 "pure silence has no speech");
    report.check(trimmed({}).empty(), "empty stays empty");
    lineChecks(report, recording, *range);
    pathChecks(report, recording, *range);
    keptChecks(report);
    report.print(report.failures() == 0 ? QString("detail log: all passed")
                                        : QString("detail log: %1 failed").arg(report.failures()));
    return report.failures() == 0;
}

} // namespace SelfTests

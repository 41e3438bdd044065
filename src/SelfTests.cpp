/*
 * Runs tables of text cases through the polisher and the text processor and reduces them to one
 * boolean. Each check goes to one shared report, and no section looks at a single result, so the
 * verdict is read once at the end. Most sections take their expected results from the case tables.
 * The chunking sections instead build long inputs from repeated pieces and test properties of the
 * cut, such as chunk size, where chunks begin and whether the text survives joining.
 */
#include "SelfTests.h"

#include "ModeReport.h"
#include "PolishGuardCases.h"
#include "Text/PolishChunks.h"
#include "Text/PolishGuards.h"
#include "Text/PromptShaping.h"
#include "Text/SmartFormatting.h"
#include "Text/SpokenNumbers.h"
#include "Text/TextProcessor.h"
#include "Text/VoiceCommands.h"
#include "Text/WordCompare.h"

#include <QStringList>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace SelfTests {

namespace {

using namespace PolishGuardCases;

// The sections of the polish-guard test, in the order they run.
class PolishGuardTest {
public:
    // Guard cases 1 to 101 are split over four calls so that other sections can run between them,
    // and stutter 0 runs before guard 97 while the other stutters follow guard 101. Each number
    // lies in exactly one range; a case numbered 102 would need a range of its own to run.
    bool run() {
        guards(1, 91);
        shapes();
        numbers();
        bullets();
        guards(92, 96);
        chunkChecks();
        stutters(0, 1);
        guards(97, 100);
        cutOfALongSentence();
        guards(101, 101);
        stutters(1, stutterChecks().size());
        keepers();
        corrections();
        correctionOptions();
        return report.finish() == 0;
    }

private:
    ModeReport report{u"POLISHGUARDTEST"_s};

    // Both ends are inclusive. The whole table is scanned on each call, so cases run in table
    // order within a range, whatever their numbers.
    void guards(int first, int last) {
        for (const auto& guard : guardCases()) {
            if (guard.number < first || guard.number > last)
                continue;
            const auto reason = Polisher::refusal(guard.said, guard.answer, guard.asPrompt);
            QString text = guard.label;
            if (reason)
                text += u" (refused: "_s + *reason + u')';
            // No reason means the answer was accepted, so a refusal counts as a pass when the case
            // has accept set to false.
            report.check(!reason == guard.accept, text);
        }
    }

    void shapes() {
        for (const auto& shape : shapeCases()) {
            const QString shaped = Polisher::shapePrompt(shape.input);
            const bool passed = shaped == shape.expected;
            // The actual text joins the label only on a mismatch, which keeps passing entries
            // short.
            report.check(passed,
                         u"shape: "_s + shape.label + (passed ? QString() : u" got: "_s + shaped));
        }
    }

    void numbers() {
        for (const auto& number : numberCases())
            report.check(Polisher::numbersMatch(number.said, number.wrote, false) == number.match,
                         u"numbers: "_s + number.label);
    }

    void bullets() {
        for (const auto& bullet : bulletCases()) {
            const QString formatted = TextProcessor::formatLists(bullet.input);
            const bool passed = formatted == bullet.expected;
            report.check(passed, u"bullets: "_s + bullet.label +
                                     (passed ? QString() : u" got: "_s + formatted));
        }
    }

    // Half-open, unlike guards: stutters(0, 1) runs entry 0 alone and the later call starts at
    // entry 1, so none repeats. The end must not pass the table's size.
    void stutters(std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const auto& stutter = stutterChecks()[i];
            report.check(TextProcessor::removeStutters(stutter.input) == stutter.expected,
                         stutter.label);
        }
    }

    void keepers() {
        // Each phrase is its own expected result, which catches a stutter rule that removes
        // deliberate repetition.
        for (const auto& keeper : stutterKeepers())
            report.check(TextProcessor::removeStutters(keeper) == keeper,
                         u'\'' + keeper + u"' stays as said"_s);
    }

    // Shared by both correction sections, so that their runs differ only in the style and the
    // corrections switch. The member without parameters that has the same name is a test section,
    // not a variant of this.
    static TextOptions correctionOptions(WritingStyle style, bool corrections) {
        TextOptions options;
        options.style = style;
        options.vocabulary = {};
        options.removeFillers = true;
        options.voiceCommands = true;
        options.category = AppCategory::other;
        options.smartLists = true;
        options.corrections = corrections;
        options.codeCasing = true;
        return options;
    }

    void corrections() {
        const TextOptions options = correctionOptions(WritingStyle::formal, true);
        for (const auto& correction : correctionCases()) {
            const QString result = TextProcessor::correctBeforePolish(correction.input, options);
            report.check(result == correction.expected, u"before cleanup: "_s + correction.label +
                                                            u" (got \""_s + result + u"\")"_s);
        }
    }

    void correctionOptions() {
        // Needs at least one correction case. Reusing an input from that table means the unchanged
        // result is tested on text the formal style is expected to handle.
        const QString input = correctionCases().front().input;
        report.check(TextProcessor::correctBeforePolish(
                         input, correctionOptions(WritingStyle::verbatim, true)) == input,
                     u"Verbatim is never corrected"_s);
        report.check(TextProcessor::correctBeforePolish(
                         input, correctionOptions(WritingStyle::formal, false)) == input,
                     u"corrections off: nothing changes"_s);
    }

    // The separator goes between pieces only, so callers add any final full stop themselves; a
    // count of zero gives an empty string.
    static QString copies(const QString& piece, int count, const QString& separator) {
        QStringList pieces;
        for (int i = 0; i < count; ++i)
            pieces << piece;
        return pieces.join(separator);
    }

    static QString sentences(int count) {
        // Thirteen words each, so 4 copies make 52 words, 10 make 130 and 12 make 156.
        return copies(u"We should plan the trip to the lake sometime early next month together."_s,
                      count, u" "_s);
    }

    // Length is counted with the polisher's own word list, so the test and the limit use the same
    // idea of a word. An empty list also passes.
    static bool allWithinLimit(const QStringList& chunks) {
        return std::all_of(chunks.cbegin(), chunks.cend(), [](const QString& chunk) {
            return Polisher::wordList(chunk).size() <= Polisher::chunkWordLimit;
        });
    }

    // The comparison is case-sensitive, so the start must be spelled exactly as in the input.
    static bool noneStartsWith(const QStringList& chunks, const QString& start) {
        return std::none_of(chunks.cbegin(), chunks.cend(),
                            [&](const QString& chunk) { return chunk.startsWith(start); });
    }

    void chunkChecks() {
        const QString twelve = sentences(12);
        const QStringList cut = Polisher::chunks(twelve);
        report.check(cut.size() >= 2 && allWithinLimit(cut),
                     u"a long dictation is cut into chunks under the limit"_s);
        // Joining with one space can restore the input exactly because the sentences were built
        // with single spaces between them.
        report.check(cut.join(u' ') == twelve, u"chunks keep every word, in order"_s);
        const QString shortOne = u"One short sentence here today."_s;
        report.check(Polisher::chunks(shortOne) == QStringList{shortOne},
                     u"a short one is one chunk"_s);

        // Puts 52 words on each side of the phrase under test, so the text is long and the phrase
        // sits near the middle. The middle must begin with its own space, since only the one after
        // it is added here.
        auto between = [](const QString& middle) {
            return sentences(4) + middle + u' ' + sentences(4);
        };
        report.check(
            noneStartsWith(
                Polisher::chunks(between(
                    u" I would patch it first. And only the necessary steps after that point."_s)),
                u"And only"_s),
            u"no cut before 'And…'"_s);
        report.check(
            noneStartsWith(
                Polisher::chunks(between(
                    u" Let's send the invitations on Tuesday next week. No, actually let's do Wednesday instead please."_s)),
                u"No, actually"_s),
            u"no cut before a correction"_s);
        report.check(
            noneStartsWith(Polisher::chunks(between(
                               u" I think. We should only patch the necessary steps first."_s)),
                           u"We should only"_s),
            u"no cut after a very short 'sentence'"_s);

        const QStringList thanks = Polisher::chunks(sentences(10) + u" Thanks so much."_s);
        // The list is checked first because last() must not be called on an empty one.
        const QString lastChunk = thanks.isEmpty() ? QString() : thanks.last();
        // The closing phrase has 3 words and the sentence before it 13, so joining just those two
        // gives 16 and meets the bound of 15; the phrase alone would fail.
        report.check(Polisher::wordList(lastChunk).size() >= 15,
                     u"a tiny last chunk joins the one before"_s);
        // Sixteen pieces of 9 words make 144 words with a full stop only at the very end, leaving
        // commas as the only punctuation inside.
        report.check(
            allWithinLimit(Polisher::chunks(
                copies(u"we went to the store and bought some bread"_s, 16, u", "_s) + u'.')),
            u"a run-on with no full stop is cut at commas"_s);
        // The first sentence has 118 words and the last 10, so joining them would make a chunk of
        // 128.
        report.check(allWithinLimit(Polisher::chunks(
                         copies(u"alpha"_s, 117, u" "_s) +
                         u" end. This last short sentence has exactly ten words in it."_s)),
                     u"a tiny last chunk stays separate when joining would pass the limit"_s);
        // Sentences of 40 and 95 words: the first is short enough to invite joining, but together
        // they would reach 135.
        report.check(allWithinLimit(Polisher::chunks(copies(u"beta"_s, 39, u" "_s) + u" end. "_s +
                                                     copies(u"gamma"_s, 94, u" "_s) + u" end."_s)),
                     u"a short sentence then a long one never makes a chunk over the limit"_s);
    }

    void cutOfALongSentence() {
        // The opening sentence has 104 words, 15 pieces of 6 plus 14 joining words, and no comma
        // to cut at. A sentence of 3 words and another 52 words follow, which tests how the short
        // one is attached.
        const QString input = copies(u"we kept walking along the river"_s, 15, u" and "_s) +
                              u". That was it. "_s + sentences(4);
        report.check(allWithinLimit(Polisher::chunks(input)),
                     u"a long sentence then a short one is still cut under the limit"_s);
        report.check(Polisher::chunks(input).join(u' ') == input, u"that cut keeps every word"_s);
    }
};

} // namespace

// A new object for each call gives every run its own report, so earlier results cannot affect the
// verdict.
bool polishGuardTest() {
    return PolishGuardTest().run();
}

} // namespace SelfTests

/*
 * Checks the text stages against plain reference versions built on regular expressions. The first
 * half holds one reference function for each stage, then a generator that glues awkward pieces
 * into random texts. The tests feed the same text to the stage and to its reference and stop at
 * the first difference, printing the text. One test instead checks that the cheap tests run before
 * an expression never rule out a real match, and the last compares vocabulary replacement with a
 * single large alternation. Seeds are fixed, so a failure can be repeated.
 */
#include "Runtime/Regex.h"
#include "Text/CodeCasing.h"
#include "Text/ControlCharacters.h"
#include "Text/ProtectedSpans.h"
#include "Text/SpokenCorrections.h"
#include "Text/TextProcessor.h"
#include "Text/Trimming.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

// Several stages walk their text by hand, or use a reworded expression, where the plain
// expression would retry at every character of a long run of white space. These tests run
// the plain expressions on many generated texts and require the same result.
namespace {

constexpr auto ci = Regex::caseInsensitive;

// The replacement may name groups, as "$1" does in the callers below. The pattern is compiled anew
// on each call and is matched without regard to case.
QString replacedBy(const QString& text, const char16_t* pattern, const QString& replacement) {
    return Regex(QStringView(pattern), ci).replaced(text, replacement);
}

// Returns the text up to the end of the sentence before the last one, or an empty string when
// there is just one sentence.
QString dropLastSentence(const QString& text) {
    const QString trimmed = Trimming::trimBlanks(text);
    // The search starts one character before the last, so the mark that closes the final sentence
    // is not taken for the end of the one before. "One. Two." gives "One.", and texts of one
    // character or none skip the loop.
    for (qsizetype i = trimmed.size() - 2; i >= 0; --i)
        if (QStringView(u".!?\n").contains(trimmed[i]))
            return trimmed.left(i + 1);
    return {};
}

QString voiceCommands(const QString& text) {
    static const Regex scratchThat(u"[,.;]?\\s*\\bscratch that\\b[,.!]?"_s, ci);
    QString result = text;
    // Each round removes the command and the sentence before it, then searches the joined text
    // again. "One. Two scratch that three" leaves the head "One." and the tail "three", giving
    // "One. three". The text shrinks every time, so the loop ends.
    while (const auto found = scratchThat.match(result)) {
        const QString head = dropLastSentence(result.left(found->start));
        const QString tail = Trimming::trimBlanks(result.mid(found->end));
        result = head.isEmpty() ? tail : tail.isEmpty() ? head : head + u' ' + tail;
    }
    // Paragraphs must be handled before lines. The trailing \s* swallows line breaks, so in "a new
    // paragraph new line b" the opposite order would eat the break just made for "new line" and
    // give two breaks instead of three.
    result = replacedBy(result, u"[ \\t]*\\bnew paragraph\\b[,.;:]?\\s*", u"\n\n"_s);
    result = replacedBy(result, u"[ \\t]*\\bnew line\\b[,.;:]?\\s*", u"\n"_s);
    return Trimming::trimBlanks(result);
}

QString fillers(const QString& text) {
    // The blank before a filler is captured and put back, and the one after it is only looked at.
    // That leaves it free to serve as the leading blank of the next filler, so both go in "a um uh
    // b".
    QString result =
        replacedBy(text, u"(^|[\\s])(?:um+|uh+|erm+|uhm+|hmm+|mm+|ah+|er)[,.]?(?=\\s|$)", u"$1"_s);
    // The steps from here on tidy what the removal leaves behind: "well, um , yes" has become
    // "well,  , yes", and the two commas now merge into one. Blanks are collapsed next, and then
    // those before punctuation are dropped.
    result = replacedBy(result, u",\\s*,", u","_s);
    result = replacedBy(result, u"[ \\t]{2,}", u" "_s);
    result = replacedBy(result, u"\\s+([,.!?;:])", u"$1"_s);
    // A text that began with a filler now starts with the blank or comma that followed it.
    result = replacedBy(result, u"^[,;:\\s]+", {});
    result = replacedBy(result, u"(\\n)[ \\t,]+", u"$1"_s);
    return Trimming::trimBlanks(result);
}

// Collapses a doubled word into one, but only for words in stutterWords(), so other repeats stay
// as they were said.
QString stutters(const QString& text) {
    static const Regex repeat(u"\\b([A-Za-z']+) +\\1\\b"_s, ci);
    QString result = text;
    // Matches do not overlap, so one pass only halves a run: "the the the the" becomes "the the",
    // and the next pass leaves "the". Three passes bring up to eight copies down to one.
    for (int pass = 0; pass < 3; ++pass) {
        const auto found = repeat.matches(result);
        bool replaced = false;
        // Working from the last match to the first keeps the positions of the earlier matches
        // valid while the text gets shorter.
        for (auto match = found.rbegin(); match != found.rend(); ++match) {
            const QString first = match->captured(1);
            if (!stutterWords().contains(first.toLower()))
                continue;
            const QString again = match->captured(0).split(u' ', Qt::SkipEmptyParts).last();
            const QString before = Trimming::trimBlanks(result.left(match->start));
            const bool sentenceStart =
                before.isEmpty() || QStringView(u".!?\n").contains(before.back());
            // The expression ignores case, so the two words may differ in it. "The the" is
            // collapsed to "The" at the start of a sentence, while in the middle of one a pair
            // with different casing is kept.
            if (again == first || sentenceStart) {
                result.replace(match->start, match->length(), first);
                replaced = true;
            }
        }
        if (!replaced)
            break;
    }
    return result;
}

// Packs the remaining text and the key into one string so that a single comparison covers both.
// "Send it, press enter." gives "Send it|enter", "return" counts as enter as well, and a text with
// no key at its end comes back untrimmed with "|none".
QString trailingKey(const QString& text) {
    static const Regex key(u"(?:^|[\\s,.;:!?]+)(?:press|hit)\\s+(enter|return|tab)[\\s.!?]*$"_s,
                           ci);
    const auto found = key.match(text);
    if (!found)
        return text + u"|none"_s;
    const bool tab = found->captured(1).toLower() == u"tab";
    return Trimming::trimBlanks(text.left(found->start)) + (tab ? u"|tab"_s : u"|enter"_s);
}

QString sentenceCapitals(const QString& text) {
    static const Regex start(u"(^|[.!?]\\s+|\\n\\s*)([\\p{L}][\\p{L}\\p{N}'\u2019]*)"_s);
    QString result;
    qsizetype copied = 0;
    for (const auto& match : start.matches(text)) {
        const qsizetype word = match.groupStart[2];
        // A letter outside the basic plane takes two UTF-16 units, and both must go to toUpper
        // together, since half of a pair has no upper case.
        const qsizetype firstLength = text[word].isHighSurrogate() ? 2 : 1;
        // The result is built up separately because upper case can be longer than the original, as
        // a sharp s becomes "SS", which would shift the positions of later matches.
        result += text.mid(copied, word - copied) + text.mid(word, firstLength).toUpper();
        copied = word + firstLength;
    }
    return result + text.mid(copied);
}

// Keeps only the second time when the speaker takes back the first: "at 4 pm, no, 5" becomes "at
// 5".
QString timeRepeat(const QString& text) {
    static const QString time =
        u"(?:\\d{1,2}(?::\\d{2})?|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|"
        u"noon|midnight)"_s;
    // The two lookaheads at the end leave lists alone. In "4 no 5 or 6" the new time is followed
    // by "or", so nothing is replaced.
    static const Regex noRepeat(
        u"\\b"_s + time +
            u"(?:\\s+(?:o'clock|am|pm|a\\.m\\.|p\\.m\\.))?\\s*,?\\s*(?:no|nope|oops)"
            u"\\s*,?\\s+("_s +
            time + u")\\b(?!\\s*,\\s*(?:"_s + time + u"|and|or)\\b)(?!\\s+(?:and|or)\\b)"_s,
        ci);
    return noRepeat.replaced(text, u"$1"_s);
}

// Turns "get" into "git" at the start of the text or after a line break, ";", "&" or "|", and only
// when a listed subcommand comes next. "get status" changes, while "get the status" and "please
// get status" do not.
QString misheardGit(const QString& text) {
    return replacedBy(text,
                      u"(^|[\\n;&|]\\s*)get(?=\\s+(?:status|commit|push|pull|add|checkout|log|diff|"
                      u"clone|branch|stash|rebase|merge|init|fetch|switch|restore|reset|remote|tag|"
                      u"show|cherry-pick|bisect|blame)\\b)",
                      u"$1git"_s);
}

// Each entry's written form with its first letter in upper case put back in lower case, where
// no letter, digit or "_" stands on either side.
QString vocabularyCase(const QString& text, const QStringList& written) {
    QString result = text;
    for (const auto& form : written) {
        const QString variant = form.left(1).toUpper() + form.mid(1);
        // No case flag is passed, so for the form "the" only "The" is changed and "THE" stays. The
        // form serves as a replacement string, in which "$1" would be read as a group, so forms
        // given here must not contain that.
        result =
            Regex(u"(?<![\\p{L}\\p{N}_])"_s + Regex::escaped(variant) + u"(?![\\p{L}\\p{N}_])"_s)
                .replaced(result, form);
    }
    return result;
}

// The casing commands with the plain expression, whose last group takes in the whole run of
// words after the command.
QString codeCasing(const QString& text) {
    static const Regex command(u"\\b(camel|snake|kebab|pascal|constant|screaming snake)\\s+"
                               u"case\\b[,:]?\\s+([A-Za-z0-9' ]+)"_s,
                               ci);
    // Words that end the identifier. The first word after the command is exempt, so "snake case
    // the user" still makes the_user.
    static const QStringList stops{
        u"please"_s, u"and"_s,     u"then"_s,    u"to"_s,    u"in"_s,      u"with"_s,  u"for"_s,
        u"from"_s,   u"on"_s,      u"at"_s,      u"into"_s,  u"instead"_s, u"so"_s,    u"but"_s,
        u"or"_s,     u"as"_s,      u"is"_s,      u"the"_s,   u"a"_s,       u"an"_s,    u"should"_s,
        u"would"_s,  u"could"_s,   u"will"_s,    u"can"_s,   u"must"_s,    u"might"_s, u"are"_s,
        u"was"_s,    u"were"_s,    u"has"_s,     u"have"_s,  u"had"_s,     u"does"_s,  u"do"_s,
        u"equals"_s, u"becomes"_s, u"returns"_s, u"which"_s, u"that"_s,    u"when"_s,  u"if"_s};
    QString result;
    qsizetype cursor = 0;
    while (const auto found = command.match(text, cursor)) {
        QStringList words;
        qsizetype end = 0;
        // Tracks where each piece starts in the text. Every piece moves it on by its length plus
        // the space it was split at, and the empty pieces between doubled spaces are counted
        // before they are skipped.
        qsizetype at = found->groupStart[2];
        for (const auto& piece : found->captured(2).split(u' ')) {
            const qsizetype pieceStart = at;
            at += piece.size() + 1;
            if (piece.isEmpty())
                continue;
            // An identifier takes four words at most. In "camel case user id to x" the word "to"
            // ends it, so the result is userId and " to x" stays in the text.
            if (!words.isEmpty() && (words.size() == 4 || stops.contains(piece.toLower())))
                break;
            words << piece.toLower().remove(u'\'');
            end = pieceStart + piece.size();
        }
        // The group can consist of spaces alone, as when "camel case" is followed by two spaces.
        // There is no identifier to make and end is still 0, so the rest of the text is copied
        // unchanged.
        if (words.isEmpty())
            break;
        const QString kind = found->captured(1).toLower();
        QString made;
        for (qsizetype i = 0; i < words.size(); ++i) {
            // Camel and pascal join the words directly and differ only in the first one. Kebab
            // joins with "-" and the others with "_", and constant and screaming snake also put
            // the words in upper case.
            if (kind == u"camel" || kind == u"pascal")
                made += i == 0 && kind == u"camel" ? words[i]
                                                   : words[i].left(1).toUpper() + words[i].mid(1);
            else
                made += (i > 0 ? (kind == u"kebab" ? u"-"_s : u"_"_s) : QString()) +
                        (kind == u"constant" || kind.startsWith(u"scream") ? words[i].toUpper()
                                                                           : words[i]);
        }
        result += text.mid(cursor, found->start - cursor) + u'[' + made + u']';
        // The search resumes after the last word used, not at the end of the match, because the
        // group may have run over another command. "camel case one two and snake case three" gives
        // "[oneTwo] and [three]".
        cursor = end;
    }
    return result + text.mid(cursor);
}

// The stage itself leaves placeholders in the text and puts the identifiers into spans. Bracketing
// the spans before restoring them yields the same notation as codeCasing, so the comparison also
// shows where each identifier begins and ends.
QString codeCasingMade(const QString& text) {
    ProtectedSpans spans;
    const QString withPlaceholders = applyCodeCasing(text, false, spans);
    for (auto& span : spans)
        span = u'[' + span + u']';
    return restoreProtected(withPlaceholders, spans);
}

// Pieces that meet the expressions' edges: every kind of white space, the punctuation they
// look at, command words, fillers, repeats, times.
const char* const pieces[] = {"scratch that",
                              "Scratch That",
                              "new line",
                              "New Paragraph",
                              " ",
                              "  ",
                              "\t",
                              "\n",
                              "\n\n",
                              "\v",
                              "\xC2\x85",
                              "\xC2\xA0",
                              ",",
                              ".",
                              ";",
                              "!",
                              "?",
                              ":",
                              "|",
                              "&",
                              "x",
                              "Hello",
                              "um",
                              "uh,",
                              "the",
                              "The",
                              "the the",
                              "a a",
                              "it's",
                              "I",
                              "i",
                              "press",
                              "hit",
                              "enter",
                              "Return",
                              "tab",
                              "get",
                              " status",
                              "five",
                              "4",
                              "10:30",
                              "no",
                              "nope",
                              "oops",
                              " o'clock",
                              "and",
                              "or",
                              "e.g.",
                              "\xE2\x80\x99",
                              "\xC3\xA9t\xC3\xA9",
                              "actually",
                              "Wait,",
                              "sorry",
                              "I mean",
                              "rather",
                              "make that",
                              "at",
                              "around",
                              "...",
                              "-",
                              " pm",
                              "\xE2\x80\xA6",
                              "\xE2\x80\x94",
                              "as",
                              "A\xC5\xBF",
                              "hmm",
                              "Erm.",
                              "ahh",
                              "mm,",
                              "er",
                              "camel case",
                              "Snake Case,",
                              "screaming snake case:",
                              "kebab case",
                              "pascal case",
                              "constant case",
                              "user",
                              "don't",
                              "42",
                              "\xC5\xBF",
                              "\xE2\x84\xAA"};

// Joins up to 14 random pieces, with a space after about one in four, so that many run together
// and test the word boundaries. A length of 0 gives an empty text.
QString generatedText(std::mt19937& random) {
    // Both bounds of the distribution are inclusive, hence the size minus one. The standard fixes
    // the output of mt19937 but not that of the distributions, so the same seed can give other
    // texts with another standard library.
    std::uniform_int_distribution<int> length(0, 14), piece(0, int(std::size(pieces)) - 1),
        blank(0, 3);
    QString text;
    for (int i = length(random); i > 0; --i) {
        text += QString::fromUtf8(pieces[piece(random)]);
        if (blank(random) == 0)
            text += u' ';
    }
    return text;
}

TEST(StageExpressions, HandWrittenStagesGiveWhatTheExpressionsGive) {
    std::mt19937 random(20240611);
    TextOptions terminal;
    terminal.style = WritingStyle::verbatim;
    terminal.category = AppCategory::terminal;
    for (int i = 0; i < 5000; ++i) {
        const QString text = generatedText(random);
        ASSERT_EQ(applyVoiceCommands(text), voiceCommands(text)) << text.toStdString();
        ASSERT_EQ(removeFillers(text), fillers(text)) << text.toStdString();
        ASSERT_EQ(removeStutters(text), stutters(text)) << text.toStdString();
        // The key is optional, and "none" stands in for a missing one, just as in trailingKey.
        const auto split = splitTrailingKey(text);
        const auto key = split.key ? rawValue(*split.key) : std::string_view("none");
        ASSERT_EQ(split.text + u'|' + QString::fromLatin1(key.data(), qsizetype(key.size())),
                  trailingKey(text))
            << text.toStdString();
        ASSERT_EQ(capitalizeSentenceStarts(text), sentenceCapitals(text)) << text.toStdString();
        // Here the library supplies the expression itself, so this compares two expressions rather
        // than a hand-written walk with one.
        ASSERT_EQ(noRepeat().replaced(text, u"$1"_s), timeRepeat(text)) << text.toStdString();
        // Verbatim, the text is only cut of what no one types before the terminal's fix.
        ASSERT_EQ(
            process(text, terminal, {}),
            misheardGit(ControlCharacters::cut(text, ControlCharacters::Breaks::kept).trimmed()))
            << text.toStdString();
        ASSERT_EQ(codeCasingMade(text), codeCasing(text)) << text.toStdString();
        ASSERT_EQ(keepVocabularyCase(text, {vocab("the"), vocab("i"), vocab("scratch that")}),
                  vocabularyCase(text, {u"the"_s, u"i"_s, u"scratch that"_s}))
            << text.toStdString();
    }
}

// The stages try some expressions only where a cheap check of their literal words allows:
// every position where the expression matches must pass the check.
TEST(StageExpressions, LiteralChecksAllowEveryMatch) {
    struct Checked {
        const char* name;
        const Regex& expression;
        bool (*mayStart)(const QString&, qsizetype);
    };
    const Checked checked[] = {{"noRepeat", noRepeat(), mayStartNoRepeat},
                               {"bareRepeat", bareRepeat(), mayStartBareRepeat},
                               {"correctionCue", correctionCue(), mayStartCorrectionCue}};
    std::mt19937 random(20261212);
    int matched = 0;
    for (int i = 0; i < 6000; ++i) {
        const QString text = generatedText(random);
        for (const auto& [name, expression, mayStart] : checked) {
            Regex::Scanner scanner(expression, text);
            // The position after the last character is tried as well. Positions inside a surrogate
            // pair are skipped, since no character starts there.
            for (qsizetype at = 0; at <= text.size(); ++at) {
                if (at > 0 && at < text.size() && text[at].isLowSurrogate())
                    continue;
                if (!scanner.at(at))
                    continue;
                ++matched;
                ASSERT_TRUE(mayStart(text, at))
                    << name << " at " << at << ": " << text.toStdString();
            }
        }
    }
    // Without this the test would also pass if none of the expressions ever matched.
    EXPECT_GT(matched, 100) << "the generated texts must hold matches to check";
}

// The spoken forms of a vocabulary as one alternation, longest first, tried at every position.
class WholeAlternation {
public:
    // Each spoken form becomes one capturing group. The groups and the written forms are filled in
    // the same order, so group n belongs to written[n - 1], and escaping the pieces keeps a form
    // from adding groups of its own.
    explicit WholeAlternation(const std::vector<VocabEntry>& entries) {
        struct Pair {
            QString written;
            QString group;
            qsizetype length;
        };
        std::vector<Pair> pairs;
        for (const auto& entry : entries)
            for (const auto& spoken : entry.spokenForms()) {
                // Spaces and hyphens in a spoken form are treated alike and may be matched by any
                // run of blanks, hyphens, dots and commas, or by nothing. "kestrel-cloud" thus
                // also finds "kestrel cloud" and "kestrelcloud".
                QStringList pieces;
                for (const auto& piece :
                     spoken.split(u' ').join(u'-').split(u'-', Qt::SkipEmptyParts))
                    pieces << Regex::escaped(piece);
                // Counts code points without combining marks, so an accent written as a separate
                // mark does not make a form longer.
                qsizetype length = 0;
                for (const char32_t c : spoken.toUcs4())
                    length += QChar::category(c) != QChar::Mark_NonSpacing &&
                              QChar::category(c) != QChar::Mark_SpacingCombining &&
                              QChar::category(c) != QChar::Mark_Enclosing;
                if (!pieces.isEmpty())
                    pairs.push_back(
                        {entry.written, u"("_s + pieces.join(u"[\\s\\-.,]*"_s) + u")"_s, length});
            }
        // The engine takes the first alternative that fits. If "kes trel" came before
        // "kestrel-cloud", the text "kestrel cloud" would become "<kestrel> cloud". The stable
        // sort keeps forms of equal length in the order of their entries.
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Pair& a, const Pair& b) { return a.length > b.length; });
        QStringList groups;
        for (const auto& pair : pairs) {
            groups << pair.group;
            written << pair.written;
        }
        // The lookarounds reject a form inside a longer word or number, so the "i" in "five" is
        // left alone.
        all = std::make_unique<Regex>(
            u"(?<![\\p{L}\\p{N}])(?:"_s + groups.join(u'|') + u")(?![\\p{L}\\p{N}])"_s, ci);
    }

    QString replaced(const QString& text) const {
        QString result;
        qsizetype copied = 0;
        for (const auto& match : all->matches(text)) {
            int group = 1;
            // Exactly one group takes part in a match, and this finds it. The entries must supply
            // at least one spoken form, because an empty alternation would match with no group to
            // find.
            while (!match.took(group))
                ++group;
            result += text.mid(copied, match.start - copied) + written[group - 1];
            copied = match.end;
        }
        return result + text.mid(copied);
    }

private:
    std::unique_ptr<Regex> all;
    QStringList written;
};

// Spoken forms whose letters fold in every way the expression engine knows (a sharp s and
// "ss", ligatures, the Kelvin sign, a dotted capital I, final sigma), digits, punctuation
// inside them, and forms that begin alike. No written form is a near-miss target, so only the
// spoken forms act.
TEST(StageExpressions, SpokenFormsPerFirstLetterGiveWhatTheWholeAlternationGives) {
    const std::vector<VocabEntry> entries{vocab("<kestrel>", "kes trel, kestrel-cloud"),
                                          vocab("<street>", "stra\xC3\x9F"
                                                            "e, ss"),
                                          vocab("<five>", "\xEF\xAC\x81ve, fi"),
                                          vocab("<kelvin>", "kelvin, k"),
                                          vocab("<istanbul>", "\xC4\xB0stanbul, i"),
                                          vocab("<sigma>", "\xCF\x83\xCF\x82, \xCE\xA3"),
                                          vocab("<42>", "4 2, 42"),
                                          vocab("<dot>", "x.y, node js, e.g."),
                                          vocab("<ete>", "\xC3\xA9t\xC3\xA9, e t e"),
                                          vocab("<sh>", "z s h r c, s h")};
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows it, and "e" is one.
    const char* const words[] = {"kes",
                                 "trel",
                                 "Kes-Trel",
                                 "KESTREL",
                                 "cloud",
                                 "stra\xC3\x9F"
                                 "e",
                                 "STRASSE",
                                 "Stra\xE1\xBA\x9E"
                                 "e",
                                 "ss",
                                 "SS",
                                 "\xC3\x9F",
                                 "\xEF\xAC\x81ve",
                                 "five",
                                 "FIVE",
                                 "fi",
                                 "\xE2\x84\xAA"
                                 "elvin",
                                 "k",
                                 "K",
                                 "\xC4\xB0stanbul",
                                 "istanbul",
                                 "i",
                                 "I",
                                 "\xC4\xB1",
                                 "\xCF\x83\xCF\x82",
                                 "\xCE\xA3\xCE\xA3",
                                 "\xCF\x82",
                                 "4",
                                 "2",
                                 "42",
                                 "x.y",
                                 "node",
                                 "js",
                                 "e.g.",
                                 "\xC3\xA9t\xC3\xA9",
                                 "\xC3\x89T\xC3\x89",
                                 "e",
                                 "t",
                                 "z",
                                 "s",
                                 "h",
                                 "r",
                                 "c",
                                 "\xC5\xBF",
                                 "-",
                                 ",",
                                 ".",
                                 " ",
                                 "  ",
                                 "\n",
                                 "x"};
    const WholeAlternation whole(entries);
    std::mt19937 random(7);
    // Two words in three are followed by a space. The rest touch the next word, which tests both
    // the word boundaries and forms spoken without a gap.
    std::uniform_int_distribution<int> length(0, 10), word(0, int(std::size(words)) - 1),
        blank(0, 2);
    int changed = 0;
    for (int i = 0; i < 5000; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n) {
            text += QString::fromUtf8(words[word(random)]);
            if (blank(random) > 0)
                text += u' ';
        }
        const QString expected = whole.replaced(text);
        // The comparison adds 1 for each text in which the alternation replaced something, and the
        // total is checked after the loop so that the test cannot pass on texts without any spoken
        // form.
        changed += expected != text;
        ASSERT_EQ(applyVocabulary(text, entries), expected) << text.toStdString();
    }
    EXPECT_GT(changed, 1000) << "the generated texts must hold spoken forms";
}

} // namespace

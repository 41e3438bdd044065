/*
 * Compares a spoken text with its rewritten form and names the first way in which the two
 * disagree. `refusal` turns both into lists of comparable words and runs its tests in a fixed
 * order, the first failure giving the reason. Length, ending and sentence tests look for what was
 * dropped, and the new-word and name tests for what was added. Fillers and words taken back by a
 * spoken correction are discounted in several tests, so that a tidy rewrite is not taken for a
 * loss.
 */
#include "Text/PolishGuards.h"

#include "Runtime/Regex.h"
#include "Text/SpokenNumbers.h"
#include "Text/WordCompare.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Polisher {

// The blanks around " dot " keep "anecdote" from counting as the command. The other phrases are
// found as plain substrings.
const QStringList& commandPhrases() {
    static const QStringList phrases{
        "new line",   "new paragraph", "scratch that", "bullet point",  "camel case",
        "snake case", "pascal case",   "kebab case",   "constant case", "number one",
        "number two", " dot ",         "underscore"};
    return phrases;
}

const QSet<QString>& addingWords() {
    static const QSet<QString> words{"also", "too", "additionally", "plus", "another", "besides"};
    return words;
}

namespace {

constexpr int endWords = 6;
constexpr int endWindowSlack = 4;
constexpr int allowancePerCue = 4;
constexpr int allowanceInAll = 5;

bool isFiller(const QString& word) {
    return Polisher::fillers().contains(word);
}

QStringList withoutFillers(const QStringList& words) {
    QStringList kept;
    for (const auto& word : words)
        if (!isFiller(word))
            kept << word;
    return kept;
}

QStringList withoutCourtesy(const QStringList& words) {
    static const QSet<QString> courtesy{"please", "thanks", "thank"};
    QStringList kept;
    for (const auto& word : words)
        if (!courtesy.contains(word))
            kept << word;
    return kept;
}

bool losesSpokenCommand(const QString& raw, const QString& polished, bool asPrompt) {
    static const Regex dottedName(uR"(\w\.\w)");
    // A blank is added at each end so that " dot " is also found as the first or last word.
    const QString said = u' ' + raw.toLower() + u' ';
    const QString written = u' ' + polished.toLower() + u' ';
    const bool fileNameWritten = dottedName.contains(polished);
    for (const auto& phrase : commandPhrases()) {
        // A prompt may turn spoken list items into a real list, and a spoken "dot" into a name
        // such as "main.cpp", so the missing phrase is no loss there.
        if (asPrompt && (phrase.startsWith(u"number") || phrase == u"bullet point" ||
                         (phrase == u" dot " && fileNameWritten)))
            continue;
        if (said.contains(phrase) && !written.contains(phrase))
            return true;
    }
    return false;
}

// How many said words a spoken correction may take back: the words it replaces (at most four
// per cue) and the cue itself, at most five in all.
int correctionAllowance(const QStringList& said) {
    int allowance = 0;
    qsizetype stretchStart = 0;
    for (const qsizetype cue : Polisher::correctionCueIndices(said)) {
        int replaced = 0;
        for (qsizetype i = stretchStart; i < cue; ++i)
            replaced += isFiller(said[i]) ? 0 : 1;
        // Six content words before a cue count as 4, plus 1 for the cue, giving 5. A cue that is
        // itself a filler adds nothing, because `tooShort` has already taken the fillers out of
        // its base.
        allowance += std::min(replaced, allowancePerCue) + (isFiller(said[cue]) ? 0 : 1);
        // The next stretch starts after this cue, so words already counted for it are not counted
        // again for the next one.
        stretchStart = cue + 1;
    }
    return std::min(allowance, allowanceInAll);
}

// With 20 content words said and an allowance of 5 the base is 15, so 10 written words give 0.67:
// enough for a prompt, too few otherwise. When the base falls below 1, the written count itself
// serves as the ratio, which avoids dividing by zero and lets a single content word pass.
bool tooShort(const QStringList& said, const QStringList& written, bool asPrompt) {
    const double base = withoutFillers(said).size() - correctionAllowance(said);
    const double writtenContent = withoutFillers(written).size();
    const double ratio = base < 1 ? writtenContent : writtenContent / base;
    return ratio < (asPrompt ? 0.6 : 0.7);
}

bool tooLong(const QStringList& said, const QStringList& written) {
    // Fillers count on both sides here. Eight said words allow ten written ones, and an eleventh
    // is refused.
    return double(written.size()) / std::max<qsizetype>(said.size(), 1) > 1.25;
}

int newWordCount(const QSet<QString>& said, const QStringList& written) {
    return static_cast<int>(std::count_if(written.cbegin(), written.cend(),
                                          [&](const QString& w) { return !said.contains(w); }));
}

bool tooManyNewWords(const QSet<QString>& said, const QStringList& written) {
    const double limit = 0.2 * written.size();
    const int count = newWordCount(said, written);
    // From ten written words on, a fifth of them may be new: 4 of 20 pass and 5 do not. Shorter
    // texts may hold two, since a fifth of them would allow hardly any change.
    return limit >= 2 ? count > limit : count > 2;
}

// The words that may go missing at the very end without harm: joining words, and an
// "after that" with something still following it.
QStringList withoutEndConnectives(const QStringList& words) {
    static const QSet<QString> connectives{"and", "then", "also", "finally"};
    if (words.size() < 2)
        return words;
    QStringList kept;
    const qsizetype last = words.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        const QString& word = words[i];
        const bool joining = connectives.contains(word);
        // The last word is always kept, so an "after that" which itself ends the words must keep
        // its "after" as well.
        const bool afterThat = word == u"after" && words[i + 1] == u"that" && i + 2 <= last;
        const bool thatAfter = word == u"that" && i > 0 && words[i - 1] == u"after";
        if (!joining && !afterThat && !thatAfter)
            kept << word;
    }
    kept << words[last];
    return kept;
}

// Finds the words in order in `window`; returns how many were not found.
int missesInOrder(const QStringList& words, const QStringList& window) {
    int misses = 0;
    qsizetype cursor = 0;
    for (const auto& word : words) {
        const qsizetype at = window.indexOf(word, cursor);
        if (at < 0)
            ++misses;
        else
            cursor = at + 1;
    }
    return misses;
}

QSet<QString> setOf(const QStringList& words) {
    return QSet<QString>(words.cbegin(), words.cend());
}

bool isSentenceStartWord(const QString& word) {
    static const QSet<QString> words{"please", "thanks", "thank", "i",   "am",  "the",
                                     "a",      "an",     "it",    "is",  "are", "this",
                                     "that",   "there",  "we",    "you", "and", "but",
                                     "so",     "also",   "then",  "hey", "hi",  "do"};
    return words.contains(word);
}

bool addsRatherThanReplaces(const QStringList& words) {
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (addingWords().contains(words[i]))
            return true;
        if (words[i] == u"as" && i + 1 < words.size() && words[i + 1] == u"well")
            return true;
    }
    return false;
}

// Whether the next spoken sentence takes this one back and says it again.
bool replacedByNext(const QStringList& words, const QStringList& next) {
    if (!Polisher::startsCorrection(next) || addsRatherThanReplaces(next))
        return false;
    const QSet<QString> nextWords = setOf(next);
    const auto shared = std::count_if(words.cbegin(), words.cend(),
                                      [&](const QString& w) { return nextWords.contains(w); });
    // A sentence whose words all come back has had nothing replaced, so it gets no excuse. This
    // also covers an empty sentence, which would otherwise pass the test below as 0 >= 0.
    if (shared == words.size())
        return false;
    // Of six words, three must return in the next sentence; two are not enough.
    return 2 * shared >= words.size();
}

} // namespace

// Takes up to six closing content words and looks for them near the end of the written text. When
// nothing but fillers was said, there is no end to lose.
bool keepsTheEnd(const QStringList& said, const QStringList& wrote) {
    const QStringList content =
        withoutEndConnectives(withoutFillers(Polisher::withoutTakenBack(said)));
    const QStringList tail = content.mid(std::max<qsizetype>(0, content.size() - endWords));
    const qsizetype n = tail.size();
    if (n == 0)
        return true;
    // `wrote` still holds its fillers, and the rewrite may have added small words, so the window
    // is four words wider than the tail.
    const QStringList window = wrote.mid(std::max<qsizetype>(0, wrote.size() - n - endWindowSlack));
    if (!window.contains(tail.last()))
        return false;
    // One or two words must all be found, three or four may miss one, and five or six may miss
    // two.
    const int allowedMisses = n <= 2 ? 0 : (n <= 4 ? 1 : 2);
    if (missesInOrder(tail, window) > allowedMisses)
        return false;
    // The misses allowed above could fall on the closing words, so the last two must also appear
    // in order among the last five written.
    const QStringList lastWords = tail.mid(n == 1 ? 0 : n - 2);
    const QStringList lastWritten = wrote.mid(std::max<qsizetype>(0, wrote.size() - 5));
    return missesInOrder(lastWords, lastWritten) == 0;
}

// Each written word can vouch for only one spoken word, so a sentence cannot pass on words already
// used up by an earlier one.
bool keepsEverySentence(const QString& raw, const QStringList& wrote) {
    static const Regex sentenceEnd(uR"((?<=[.!?])\s+)");
    QHash<QString, int> pool;
    for (const auto& word : wrote)
        ++pool[word];
    QStringList sentences;
    qsizetype from = 0;
    for (const auto& match : sentenceEnd.matches(raw)) {
        sentences << raw.mid(from, match.start - from);
        from = match.end;
    }
    sentences << raw.mid(from);

    for (qsizetype i = 0; i < sentences.size(); ++i) {
        const QStringList words =
            withoutFillers(Polisher::withoutTakenBack(Polisher::comparable(sentences[i])));
        // A sentence that the next one replaces is skipped before it takes anything from the pool,
        // leaving the shared words for its replacement.
        if (i + 1 < sentences.size() &&
            replacedByNext(words, Polisher::comparable(sentences[i + 1])))
            continue;
        int found = 0;
        for (const auto& word : words) {
            auto left = pool.find(word);
            if (left != pool.end() && *left > 0) {
                --*left;
                ++found;
            }
        }
        // Of seven words four must be found, as 2 * 3 is below 7. Sentences under five words are
        // never refused, though they still use up the pool.
        if (words.size() >= 5 && 2 * found < words.size())
            return false;
    }
    return true;
}

int negatives(const QStringList& words) {
    static const QSet<QString> negating{"not",     "never", "nothing", "nobody", "nowhere",
                                        "neither", "nor",   "none",    "without"};
    int count = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (negating.contains(words[i]) ||
            (words[i] == u"no" && !Polisher::isCorrectionNo(words, i)))
            ++count;
    }
    return count;
}

int dayParts(const QStringList& words) {
    int count = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == u"pm") {
            ++count;
        } else if (words[i] == u"am" && i > 0) {
            const QString& before = words[i - 1];
            if (before == u"#" || unitValues().contains(before) || tensValues().contains(before))
                ++count;
        }
    }
    return count;
}

// The first pattern takes capitals in mid-sentence, where only "I" is expected. The second takes
// those at the start of the text, after closing punctuation or a colon, or at the head of a line,
// with or without a list mark. A capital there proves little, so common opening words are let
// through, but another word that was never said is still reported.
QStringList newNames(const QSet<QString>& said, const QString& wrote) {
    static const Regex inSentence(
        uR"re((?<before>[A-Za-z0-9,;'’"\)] +)(?<word>[A-Z][a-zA-Z’']*))re");
    static const Regex atStart(
        uR"re((?:^|[.!?:]\s+|\n\s*(?:\d{1,2}[.)]\s+|[-•]\s+)?)(?<word>[A-Z][a-zA-Z’']*))re");
    QStringList names;
    for (const auto& match : inSentence.matches(wrote))
        for (const auto& word : Polisher::comparable(match.captured(2)))
            if (word != u"i" && word != u"#" && !said.contains(word))
                names << word;
    for (const auto& match : atStart.matches(wrote))
        for (const auto& word : Polisher::comparable(match.captured(1)))
            if (!isSentenceStartWord(word) && word != u"#" && !said.contains(word))
                names << word;
    return names;
}

std::optional<QString> refusal(const QString& raw, const QString& polished, bool asPrompt) {
    if (polished.isEmpty())
        return u"empty"_s;
    if (losesSpokenCommand(raw, polished, asPrompt))
        return u"lost a spoken command"_s;
    QStringList said = Polisher::comparable(raw);
    QStringList written = Polisher::comparable(polished);
    // Courtesy words leave both lists before `saidWords` is built, so a prompt may drop "please"
    // without seeming too short.
    if (asPrompt) {
        said = withoutCourtesy(said);
        written = withoutCourtesy(written);
    }
    const QSet<QString> saidWords = setOf(said);
    if (tooShort(said, written, asPrompt))
        return u"too short"_s;
    if (tooLong(said, written))
        return u"too long"_s;
    if (!keepsTheEnd(said, written))
        return u"lost the end"_s;
    if (!keepsEverySentence(raw, written))
        return u"lost a sentence"_s;
    // The new-word test below tolerates a few additions, but not in last place: the closing word
    // must have been said somewhere.
    if (!written.isEmpty() && !saidWords.contains(written.last()))
        return u"added an ending"_s;
    // Only a loss is refused here; an extra negative passes this test and counts at most as a new
    // word.
    if (negatives(written) < negatives(said))
        return u"lost a not"_s;
    if (tooManyNewWords(saidWords, written))
        return u"new words"_s;
    if (!numbersMatch(raw, polished, correctsANumber(said)))
        return u"changed a number"_s;
    if (dayParts(written) < dayParts(said))
        return u"changed a time"_s;
    if (!newNames(saidWords, polished).isEmpty())
        return u"changed a name"_s;
    return std::nullopt;
}

} // namespace Polisher

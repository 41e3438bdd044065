/*
 * Reduces a text to a list of plain words in which different spellings of the same speech come out
 * alike, and finds where speakers correct themselves. The text is first evened out as a whole,
 * then cut into words, slang is expanded, and a last walk folds phrases, numbers and spelled
 * letters. The correction functions take such word lists and compare exactly, so they expect lower
 * case without apostrophes. The word tables are built on first use and then shared by reference.
 */
#include "Text/WordCompare.h"

#include "Runtime/Regex.h"
#include "Text/CodePoints.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Polisher {

namespace {

// Numerals that are not decimal digits, such as "½", are left out and so split words. The
// apostrophe counts as part of a word so that wordList() can delete it afterwards and keep "don't"
// together as "dont".
bool isLetterDigitOrApostrophe(char32_t c) {
    return QChar::isLetter(c) || QChar::category(c) == QChar::Number_DecimalDigit || c == u'\'';
}

using CodePoints::isMark;

// The number of user-perceived characters is approximated by code points without their
// combining marks, which is what a one-letter test needs.
bool isSingleLetter(const QString& word) {
    if (word.isEmpty())
        return false;
    const auto first = CodePoints::at(word, 0);
    for (qsizetype i = first.length; i < word.size();) {
        const auto next = CodePoints::at(word, i);
        if (!isMark(next.value))
            return false;
        i += next.length;
    }
    return QChar::isLetter(first.value);
}

bool allNumeric(const QString& word) {
    // The test below starts from true, so without this check an empty word would count as a
    // number.
    if (word.isEmpty())
        return false;
    bool numeric = true;
    CodePoints::forEach(word, [&](CodePoints::CodePoint c) {
        numeric = numeric && (QChar::isNumber(c.value) || isMark(c.value));
    });
    return numeric;
}

// Expects lower case. The expressions add what the table lacks: "21st", "80s" and joined forms
// such as "twentyfive". A spaced "twenty five" arrives as two words that are both in the table.
bool isNumber(const QString& word) {
    static const Regex withSuffix(u"^\\d+(st|nd|rd|th|s|am|pm)$");
    static const Regex tensAndUnits(u"^(twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety)"
                                    u"(one|two|three|four|five|six|seven|eight|nine|first|"
                                    u"second|third|fourth|fifth)$");
    return numberWords().contains(word) || allNumeric(word) || withSuffix.contains(word) ||
           tensAndUnits.contains(word);
}

QString normalizedForComparing(QString text) {
    static const Regex camelHump(u"(?<=[a-z])(?=[A-Z])");
    // Blanks but not line breaks before the number: the same words as "^\s*", without a
    // retry at every line start of a long run of empty lines.
    static const Regex listNumbering(u"(?m)^[^\\S\\n]*\\d{1,2}[.)]\\s+");
    static const Regex isContraction(u"\\b(that|it|what|there|here|he|she|who|where|how)'s\\b");
    static const Regex dottedInitial(u"(?<=\\b[a-z])\\.(?=[a-z]\\b)");
    static const Regex fileDot(u"(?<=[a-z0-9])\\.(?=[a-z])");
    static const Regex digitJoin(u"(?<=[0-9])[.\\-](?=[0-9])");
    static const Regex hyphen(u"(?<=[a-z0-9])-(?=[a-z0-9])");
    static const Regex clockSuffix(u"(?<=\\d)(am|pm)\\b");
    static const std::pair<const char16_t*, const char16_t*> contractions[] = {
        {u"won't", u"will not"}, {u"can't", u"can not"}, {u"cannot", u"can not"},
        {u"n't", u" not"},       {u"'re", u" are"},      {u"'ll", u" will"},
        {u"'m", u" am"},         {u"'ve", u" have"},     {u"'d", u" would"},
        {u"e-mail", u"email"},   {u"@", u" at "},        {u"o'clock", u" oclock"}};

    // Has to come before the lowering, which erases the capitals that mark the humps: "fooBar"
    // becomes "foo Bar".
    text = camelHump.replaced(text, u" "_s);
    text = text.toLower().replace(QChar(0x2019), u'\'');
    // White space must follow the dot or bracket, so "1. milk" loses its number while "3.5 miles"
    // keeps it.
    text = listNumbering.replaced(text, {});
    // Applied from top to bottom: "won't" and "can't" must precede the general "n't", which would
    // turn them into "wo not" and "ca not".
    for (const auto& [from, to] : contractions)
        text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    // Any other "'s" stays and loses its apostrophe in wordList(), so "john's" becomes "johns".
    text = isContraction.replaced(text, u"$1 is"_s);
    // Must run before the file dots: "u.s.a" shrinks to "usa" here, but would otherwise become "u
    // dot s dot a". The longer parts of "main.cpp" do not match and become "main dot cpp" in the
    // next step.
    text = dottedInitial.replaced(text, {});
    text = fileDot.replaced(text, u" dot "_s);
    // Runs ahead of the hyphen step so that "555-1234" stays one word, "5551234". That "3.5" turns
    // into "35" does no harm, as walk() drops the value anyway.
    text = digitJoin.replaced(text, {});
    text = hyphen.replaced(text, u" "_s);
    return clockSuffix.replaced(text, u" $1"_s);
}

bool startsWith(const QStringList& words, qsizetype at, const QString& first,
                const QString& second) {
    return at + 1 < words.size() && words[at] == first && words[at + 1] == second;
}

// Each phrase must have exactly two words: the split ignores a third, and walk() steps over two.
const std::vector<std::pair<QString, QString>>& fillerPhrasePairs() {
    static const auto pairs = [] {
        std::vector<std::pair<QString, QString>> split;
        for (const auto& phrase : fillerPhrases())
            split.emplace_back(phrase.section(u' ', 0, 0), phrase.section(u' ', 1, 1));
        return split;
    }();
    return pairs;
}

// The comparable words walk: fillers out, correction phrases to "actually", units dropped,
// each run of numbers to one "#", spelled letters joined.
QStringList walk(const QStringList& words) {
    static const QString numberMark = u"#"_s;
    QStringList result;
    bool lastWasSpelledLetter = false;
    const auto lastIsNumber = [&] {
        return !result.isEmpty() && result.last() == numberMark;
    };
    const auto nextIsNumber = [&](qsizetype i) {
        return i + 1 < words.size() && isNumber(words[i + 1]);
    };
    qsizetype i = 0;
    while (i < words.size()) {
        const QString& word = words[i];
        // Phrases are tested before single words, or the "i" of "i guess" would be taken for a
        // spelled letter. Expanded slang is caught too: "kinda" arrives as "kind of" and is
        // dropped. The single words of fillers() are not removed here.
        const auto phrase = std::find_if(
            fillerPhrasePairs().begin(), fillerPhrasePairs().end(),
            [&](const auto& pair) { return startsWith(words, i, pair.first, pair.second); });
        if (phrase != fillerPhrasePairs().end()) {
            i += 2;
            lastWasSpelledLetter = false;
        } else if (startsWith(words, i, u"i"_s, u"mean"_s) ||
                   startsWith(words, i, u"no"_s, u"wait"_s) ||
                   startsWith(words, i, u"or"_s, u"rather"_s)) {
            // Gives the two-word cues one form, which correctionCueIndices() knows as a cue.
            result << u"actually"_s;
            i += 2;
            lastWasSpelledLetter = false;
        } else if (unitWords().contains(word)) {
            // The "#" before the unit stays last in the result, so "five dollars fifty cents"
            // gives a single "#". "$50" agrees with "fifty dollars", because wordList() has
            // already dropped the sign.
            ++i;
        } else if ((word == u"and" || word == u"o" || word == u"oh") && lastIsNumber() &&
                   nextIsNumber(i)) {
            // Skipped only between numbers: "one hundred and five" is one "#", but "five and milk"
            // keeps its "and".
            ++i;
        } else if (word == u"number" && nextIsNumber(i)) {
            // Leaves no "#", to match the stripped list numbering: "number one milk" and "1. milk"
            // both give "milk".
            ++i;
            while (i < words.size() && isNumber(words[i]))
                ++i;
        } else if (isNumber(word)) {
            if (!lastIsNumber())
                result << numberMark;
            lastWasSpelledLetter = false;
            ++i;
        } else if (isSingleLetter(word)) {
            if (lastWasSpelledLetter && !result.isEmpty()) {
                // Extends the entry already in the result: "a p i" grows from "a" to "ap" to
                // "api".
                result.last() += word;
            } else if (lastWasSpelledLetter) {
                result << word;
            } else {
                // A letter opens a run only if another single letter follows, so the "a" of "a
                // dog" stays a word of its own.
                lastWasSpelledLetter = i + 1 < words.size() && isSingleLetter(words[i + 1]);
                result << word;
            }
            ++i;
        } else {
            result << word;
            lastWasSpelledLetter = false;
            ++i;
        }
    }
    return result;
}

bool isWaitOrActually(const QString& word) {
    return word == u"actually" || word == u"wait";
}

} // namespace

const QSet<QString>& fillers() {
    static const QSet<QString> set{u"um"_s,        u"uh"_s,       u"er"_s,   u"erm"_s,   u"ah"_s,
                                   u"hmm"_s,       u"mm"_s,       u"oh"_s,   u"like"_s,  u"so"_s,
                                   u"basically"_s, u"actually"_s, u"okay"_s, u"ok"_s,    u"well"_s,
                                   u"yeah"_s,      u"anyway"_s,   u"just"_s, u"really"_s};
    return set;
}

const QStringList& fillerPhrases() {
    static const QStringList list{u"you know"_s, u"or something"_s, u"i guess"_s, u"i suppose"_s,
                                  u"kind of"_s,  u"sort of"_s,      u"you see"_s};
    return list;
}

const QHash<QString, QStringList>& slang() {
    static const QHash<QString, QStringList> table{{u"gonna"_s, {u"going"_s, u"to"_s}},
                                                   {u"wanna"_s, {u"want"_s, u"to"_s}},
                                                   {u"gotta"_s, {u"got"_s, u"to"_s}},
                                                   {u"kinda"_s, {u"kind"_s, u"of"_s}}};
    return table;
}

const QSet<QString>& unitWords() {
    static const QSet<QString> set{u"dollar"_s, u"dollars"_s, u"bucks"_s, u"percent"_s, u"cents"_s};
    return set;
}

// "point" and "oclock" are included so that "three point five" and "five oclock" each fold into
// one "#". "second" counts as a number in every sense.
const QSet<QString>& numberWords() {
    static const QSet<QString> set{
        u"zero"_s,     u"one"_s,      u"two"_s,      u"three"_s,   u"four"_s,    u"five"_s,
        u"six"_s,      u"seven"_s,    u"eight"_s,    u"nine"_s,    u"ten"_s,     u"eleven"_s,
        u"twelve"_s,   u"thirteen"_s, u"fourteen"_s, u"fifteen"_s, u"sixteen"_s, u"seventeen"_s,
        u"eighteen"_s, u"nineteen"_s, u"twenty"_s,   u"thirty"_s,  u"forty"_s,   u"fifty"_s,
        u"sixty"_s,    u"seventy"_s,  u"eighty"_s,   u"ninety"_s,  u"hundred"_s, u"thousand"_s,
        u"million"_s,  u"first"_s,    u"second"_s,   u"third"_s,   u"fourth"_s,  u"fifth"_s,
        u"half"_s,     u"quarter"_s,  u"point"_s,    u"oclock"_s};
    return set;
}

const QSet<QString>& correctionStarts() {
    static const QSet<QString> set{u"no"_s,    u"nope"_s, u"actually"_s, u"wait"_s,
                                   u"sorry"_s, u"oops"_s, u"scratch"_s,  u"rather"_s};
    return set;
}

QStringList wordList(const QString& text) {
    // The positions used below belong to this lowered copy; lowering can change the length, so
    // they must not be applied to the original text.
    const QString lowered = text.toLower().replace(QChar(0x2019), u'\'');
    QStringList words;
    QString current;
    bool inWord = false;
    const auto flush = [&] {
        // A lone apostrophe becomes empty here and adds no word.
        current.remove(u'\'');
        if (!current.isEmpty())
            words << current;
        current.clear();
    };
    CodePoints::forEach(lowered, [&](CodePoints::CodePoint c) {
        // A combining mark belongs to the character before it.
        const bool partOfWord = isLetterDigitOrApostrophe(c.value) || (inWord && isMark(c.value));
        if (partOfWord)
            current += QStringView(lowered).mid(c.position, c.length);
        else
            flush();
        inWord = partOfWord;
    });
    flush();
    return words;
}

QStringList comparable(const QString& text) {
    QStringList words;
    for (const auto& word : wordList(normalizedForComparing(text))) {
        // Expanded before walk(), so that the resulting words take part in its phrase tests.
        const auto expansion = slang().constFind(word);
        if (expansion != slang().constEnd())
            words << *expansion;
        else
            words << word;
    }
    return walk(words);
}

// Tells a correcting "no" from an ordinary one by a neighbouring "actually" or "wait", or by the
// next word repeating one of the up to four words before. In "at five no at six" the "at" returns,
// so it is a cue; in "there is no time" nothing does.
bool isCorrectionNo(const QStringList& words, qsizetype at) {
    if (at <= 0 || at >= words.size() - 1 || words[at] != u"no")
        return false;
    const QString& next = words[at + 1];
    if (isWaitOrActually(words[at - 1]) || isWaitOrActually(next))
        return true;
    for (qsizetype i = std::max<qsizetype>(0, at - 4); i < at; ++i)
        if (words[i] == next)
            return true;
    return false;
}

std::vector<qsizetype> correctionCueIndices(const QStringList& words) {
    static const QSet<QString> cueWords{u"actually"_s, u"wait"_s, u"instead"_s, u"nope"_s};
    std::vector<qsizetype> cues;
    qsizetype lastContent = -1;
    // A cue needs something after it that replaces what was said. Trailing fillers do not count,
    // so the "actually" in "we meet monday actually" is no cue, and a list of fillers alone has
    // none.
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        if (!fillers().contains(words[i])) {
            lastContent = i;
            break;
        }
    }
    for (qsizetype i = 0; i + 1 < words.size() && i < lastContent; ++i) {
        const QString& word = words[i];
        const bool makeThat =
            word == u"that" && i > 0 && (words[i - 1] == u"make" || words[i - 1] == u"change");
        if (cueWords.contains(word) || isCorrectionNo(words, i) || makeThat)
            cues.push_back(i);
    }
    return cues;
}

// Resolves the last cue only, assuming the replacement is as long as what it replaces, fillers
// aside. In "meet at five no at six" two words follow the cue, so the two before it go, leaving
// "meet at six".
QStringList withoutTakenBack(const QStringList& words) {
    const auto cues = correctionCueIndices(words);
    if (cues.empty())
        return words;
    const qsizetype cue = cues.back();
    // The cue index points at "that", so the "make" or "change" before it has to go as well: "buy
    // two make that three" becomes "buy three".
    const qsizetype start = words[cue] == u"that" ? cue - 1 : cue;
    qsizetype takenBack = 0;
    for (qsizetype i = cue + 1; i < words.size(); ++i)
        if (!fillers().contains(words[i]))
            ++takenBack;
    // When the replacement is at least as long as everything before the cue, nothing of the
    // beginning is kept; this also keeps the length passed to mid() positive.
    QStringList result = start <= takenBack ? QStringList{} : words.mid(0, start - takenBack);
    result += words.mid(cue + 1);
    return result;
}

bool startsCorrection(const QStringList& words) {
    if (words.isEmpty())
        return false;
    // "i mean" is tested for lists that have not been through walk(), which would have made it
    // "actually".
    return correctionStarts().contains(words.first()) || startsWith(words, 0, u"i"_s, u"mean"_s) ||
           startsWith(words, 0, u"make"_s, u"that"_s);
}

} // namespace Polisher

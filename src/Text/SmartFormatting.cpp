/*
 * Turns spoken list markers into written lists and sorts single words into numbers, days, months
 * and names. formatLists tries numbered markers, then ordinals, then bullets, each pass working on
 * the text the one before left; buildList does the cutting and answers with nothing when the
 * markers do not form a list, which leaves the text as it was. wordKind stands apart and shares
 * only the table of number words; the spoken-correction code uses it to compare a word with its
 * replacement.
 */
#include "Text/SmartFormatting.h"

#include "Runtime/Regex.h"
#include "Text/CodePoints.h"
#include "Text/LiteralScan.h"
#include "Text/Trimming.h"

#include <QSet>
#include <QStringList>
#include <array>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace TextProcessor {

namespace {

// The position gives the value, index 0 being one, so the order must hold and the words must match
// those in numberedMarkers.
const QStringList& numberWords() {
    static const QStringList words{u"one"_s,  u"two"_s, u"three"_s,  u"four"_s,
                                   u"five"_s, u"six"_s, u"seven"_s,  u"eight"_s,
                                   u"nine"_s, u"ten"_s, u"eleven"_s, u"twelve"_s};
    return words;
}

const Regex& numberedMarkers() {
    static const Regex pattern(
        u"(?:(?<=^)|(?<=[\\s,.;:]))(?:number|item|step)\\s+(one|two|three|four|five|six|seven|"
        u"eight|nine|ten|eleven|twelve|\\d{1,2})\\b[,.:;]?\\s*"_s,
        Regex::caseInsensitive);
    return pattern;
}

// The comma after the word is required, so "the first time" is no marker. Blanks before the word
// belong to the match, which is why the start filter in formatLists skips them.
const Regex& ordinalMarkers() {
    static const Regex pattern(
        u"(?:(?<=^)|(?<=[.,;:]\\s)|(?<=[.,;:]))\\s*(first|firstly|second|secondly|third|thirdly|"
        u"fourth|fifth|sixth|seventh|eighth|ninth|tenth)\\b,\\s*"_s,
        Regex::caseInsensitive);
    return pattern;
}

const Regex& bulletMarkers() {
    static const Regex pattern(
        u"(?:(?<=^)|(?<=[\\s,.;:]))(?<!\\b(?:a|an|the|one|two|three|four|five|six|some|few|this|"
        u"that|each|every|my|your|silver|magic)\\s)bullet(?!s\\b|\\s+points\\b)(?:\\s+point)?\\b"
        u"[,.:;]?\\s*"_s,
        Regex::caseInsensitive);
    return pattern;
}

// "3", "three", "third" and "thirdly" all give 3, and an unknown word gives nothing, which fails
// the order check in buildList.
std::optional<int> ordinalValue(const QString& word) {
    static const QStringList ordinals{u"first"_s, u"second"_s, u"third"_s,   u"fourth"_s,
                                      u"fifth"_s, u"sixth"_s,  u"seventh"_s, u"eighth"_s,
                                      u"ninth"_s, u"tenth"_s};
    QString lowered = word.toLower();
    bool isInteger = false;
    const int value = lowered.toInt(&isInteger);
    if (isInteger)
        return value;
    if (const auto position = numberWords().indexOf(lowered); position >= 0)
        return int(position) + 1;
    if (lowered.endsWith(u"ly"))
        lowered.chop(2);
    if (const auto position = ordinals.indexOf(lowered); position >= 0)
        return int(position) + 1;
    return std::nullopt;
}

// Question and exclamation marks are not listed, so an item or introduction keeps them.
bool isListTrim(QChar c) {
    return c == u' ' || c == u',' || c == u'.' || c == u';' || c == u':';
}

QString upperFirst(const QString& text) {
    if (text.isEmpty())
        return text;
    const auto first = CodePoints::at(text, 0);
    return text.left(first.length).toUpper() + text.mid(first.length);
}

struct LastItem {
    QString item;
    QString closing;
};

// The last item may run on into a closing sentence: a new sentence, or a long clause after
// its first comma. Like the markers the break is matched case-insensitively, so "\\p{Lu}"
// accepts any cased letter and a sentence the recogniser began in lower case closes too.
LastItem splitClosing(const QString& item) {
    static const Regex sentenceBreak(u"[.!?]\\s+(?=\\p{Lu})"_s, Regex::caseInsensitive);
    if (const auto found = sentenceBreak.match(item))
        return {item.left(found->start), item.mid(found->end)};
    const auto comma = item.indexOf(u',');
    if (comma >= 0) {
        // For "eggs, and then we go home" five words follow the comma, so "eggs" is the item and
        // "And then we go home" the closing; "eggs, milk" stays whole.
        const QString after = item.mid(comma + 1);
        if (after.split(u' ', Qt::SkipEmptyParts).size() >= 4)
            return {item.left(comma), upperFirst(Trimming::trimBlanks(after))};
    }
    return {item, {}};
}

template <class MayStart>
std::optional<QString> buildList(const QString& text, const Regex& markers, bool ordered,
                                 MayStart mayStart) {
    const auto found = markers.matchesWhere(text, mayStart);
    // Ordered markers must count 1, 2, 3 without gaps and number at least two, so a lone "number
    // one" in ordinary speech makes no list. One bullet is enough.
    if (ordered) {
        if (found.size() < 2)
            return std::nullopt;
        for (size_t k = 0; k < found.size(); ++k)
            if (ordinalValue(found[k].captured(1)) != int(k) + 1)
                return std::nullopt;
    } else if (found.empty()) {
        return std::nullopt;
    }
    const QString introduction = Trimming::trimmedWhere(
        text.left(found.front().start), [](QChar c) { return isListTrim(c) || c == u'\n'; });
    QStringList items;
    QString closing;
    for (size_t k = 0; k < found.size(); ++k) {
        const qsizetype end = k + 1 < found.size() ? found[k + 1].start : text.size();
        QString item = text.mid(found[k].end, end - found[k].end).trimmed();
        if (k + 1 == found.size()) {
            auto last = splitClosing(item);
            item = last.item;
            closing = last.closing;
        }
        item = Trimming::trimmedWhere(item, isListTrim);
        // Two markers with nothing between them drop the whole list rather than leave an empty
        // line in it.
        if (item.isEmpty())
            return std::nullopt;
        items << upperFirst(item);
    }
    QString result;
    if (!introduction.isEmpty()) {
        // A question or exclamation mark keeps its place without a colon. "Buy number one milk
        // number two eggs" gives "Buy:", "1. Milk" and "2. Eggs" on separate lines.
        const QChar end = introduction.back();
        result = introduction + (end == u'.' || end == u'?' || end == u'!' ? u"\n"_s : u":\n"_s);
    }
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k > 0)
            result += u'\n';
        result += ordered ? QString::number(k + 1) + u". "_s + items[k] : u"- "_s + items[k];
    }
    if (!closing.isEmpty())
        result += u"\n\n"_s + closing;
    return result;
}

} // namespace

QString formatLists(const QString& text) {
    // One such phrase anywhere, like "the silver bullet" or "bullet points", turns off bullet
    // lists for the whole text, where bulletMarkers alone would skip just that occurrence.
    static const Regex bulletRejectPattern(
        u"(?i)\\b(?:a|an|the|one|two|three|four|five|six|some|few|this|that|each|every|my|your|"
        u"silver|magic)\\s+bullet|\\bbullets?\\s+points\\b|\\bbullets\\b"_s);
    // Every marker holds one of these words: a text without them is passed over without the
    // costlier marker expressions, which are then tried only where a marker word may stand.
    static const LiteralScan::Words numberedWords{"number", "item", "step"};
    static const LiteralScan::Words ordinalWords{"first", "second",  "third",  "fourth", "fifth",
                                                 "sixth", "seventh", "eighth", "ninth",  "tenth"};
    static const LiteralScan::Words bulletWord{"bullet"};
    QString result = text;
    if (numberedWords.mayOccurAsWordIn(result))
        result = buildList(result, numberedMarkers(), true, [&](qsizetype at) {
                     return LiteralScan::mayStartWord(result, at) &&
                            numberedWords.mayStartAt(result, at);
                 }).value_or(result);
    if (ordinalWords.mayOccurAsWordIn(result))
        result = buildList(result, ordinalMarkers(), true, [&](qsizetype at) {
                     qsizetype word = at;
                     while (word < result.size() && Trimming::isRegexSpace(result[word]))
                         ++word;
                     return ordinalWords.mayStartAt(result, word);
                 }).value_or(result);
    // An invalid pattern matches nothing and would reject nothing, so its validity is tested
    // before the text is judged.
    if (bulletWord.mayOccurAsWordIn(result) && bulletRejectPattern.isValid() &&
        !bulletRejectPattern.contains(result))
        result =
            buildList(result, bulletMarkers(), false, [&](qsizetype at) {
                return LiteralScan::mayStartWord(result, at) && bulletWord.mayStartAt(result, at);
            }).value_or(result);
    return result;
}

std::optional<WordKind> wordKind(const QString& word) {
    // "noon" and "midnight" count as numbers, so a spoken time can be corrected to them: "three"
    // and "noon" are of one kind.
    static const QSet<QString> numberish = [] {
        QSet<QString> words(numberWords().begin(), numberWords().end());
        for (const auto* extra : {u"zero",      u"thirteen", u"fourteen", u"fifteen", u"sixteen",
                                  u"seventeen", u"eighteen", u"nineteen", u"twenty",  u"thirty",
                                  u"forty",     u"fifty",    u"sixty",    u"seventy", u"eighty",
                                  u"ninety",    u"hundred",  u"thousand", u"noon",    u"midnight"})
            words.insert(QString::fromUtf16(extra));
        return words;
    }();
    static const QSet<QString> weekdays{u"monday"_s,   u"tuesday"_s,  u"wednesday"_s, u"thursday"_s,
                                        u"friday"_s,   u"saturday"_s, u"sunday"_s,    u"today"_s,
                                        u"tomorrow"_s, u"tonight"_s,  u"yesterday"_s};
    static const QSet<QString> months{u"january"_s,   u"february"_s, u"march"_s,    u"april"_s,
                                      u"may"_s,       u"june"_s,     u"july"_s,     u"august"_s,
                                      u"september"_s, u"october"_s,  u"november"_s, u"december"_s};
    // Surrogates are kept because half of a pair is neither letter nor digit to this test, and
    // trimming would break up a letter outside the basic plane.
    const QString normal = Trimming::trimmedWhere(
        word.toLower(), [](QChar c) { return !c.isLetterOrNumber() && !c.isSurrogate(); });
    if (normal.isEmpty())
        return std::nullopt;
    if (QChar::isNumber(CodePoints::at(normal, 0).value) || numberish.contains(normal))
        return WordKind::number;
    if (weekdays.contains(normal))
        return WordKind::day;
    // "may" and "march" are also ordinary verbs, so they are no months; capitalised they fall
    // through and come out as names.
    if (months.contains(normal) && normal != u"may" && normal != u"march")
        return WordKind::month;
    const QString own =
        Trimming::trimmedWhere(word, [](QChar c) { return !c.isLetter() && !c.isSurrogate(); });
    if (!own.isEmpty() && QChar::isUpper(CodePoints::at(own, 0).value) && own != u"I")
        return own.startsWith(u"I'") ? std::nullopt : std::optional(WordKind::name);
    return std::nullopt;
}

} // namespace TextProcessor

/*
 * Turns the numbers in spoken and written text into lists of decimal numerals and decides whether
 * the two lists agree. Text is lower-cased and stripped of thousands commas and full-hour zeros,
 * split into runs of letters or digits, and fed token by token to a small state machine that
 * yields finished numerals. The comparison first pairs whole values and then falls back on the
 * joined digits, because speech often splits a number that writing keeps whole. A separate check
 * works on prepared words, in which "#" marks a number, and looks for numbers around a correction
 * cue.
 */
#include "Text/SpokenNumbers.h"

#include "Runtime/Regex.h"
#include "Text/PromptShaping.h"
#include "Text/WordCompare.h"

#include <QSet>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace Polisher {

const QHash<QString, int>& unitValues() {
    static const QHash<QString, int> values{
        {"zero", 0},         {"one", 1},         {"two", 2},        {"three", 3},
        {"four", 4},         {"five", 5},        {"six", 6},        {"seven", 7},
        {"eight", 8},        {"nine", 9},        {"ten", 10},       {"eleven", 11},
        {"twelve", 12},      {"thirteen", 13},   {"fourteen", 14},  {"fifteen", 15},
        {"sixteen", 16},     {"seventeen", 17},  {"eighteen", 18},  {"nineteen", 19},
        {"first", 1},        {"second", 2},      {"third", 3},      {"fourth", 4},
        {"fifth", 5},        {"sixth", 6},       {"seventh", 7},    {"eighth", 8},
        {"ninth", 9},        {"tenth", 10},      {"eleventh", 11},  {"twelfth", 12},
        {"thirteenth", 13},  {"fourteenth", 14}, {"fifteenth", 15}, {"sixteenth", 16},
        {"seventeenth", 17}, {"eighteenth", 18}, {"nineteenth", 19}};
    return values;
}

// Compounds need no entries of their own: "thirty first" is read as 30 joined with the unit 1,
// giving 31.
const QHash<QString, int>& tensValues() {
    static const QHash<QString, int> values{
        {"twenty", 20},  {"thirty", 30}, {"forty", 40},  {"fifty", 50},     {"sixty", 60},
        {"seventy", 70}, {"eighty", 80}, {"ninety", 90}, {"twentieth", 20}, {"thirtieth", 30}};
    return values;
}

namespace {

// A whole value built from number words, written as its decimal numeral.
QString numeral(double value) {
    return QString::number(value, 'f', 0);
}

// A run of digits as a numeral: its own digits without leading zeros.
QString numeral(const QString& digits) {
    qsizetype first = 0;
    // Stops before the last digit, so "007" becomes "7" and "000" still yields "0".
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    return digits.mid(first);
}

bool isScale(const QString& token) {
    return token == u"thousand" || token == u"million";
}

// Covers number words only, so in "one hundred and 5" the "and" ends the number and the result is
// 100 and 5.
bool isNumeric(const std::optional<QString>& token) {
    return token && (unitValues().contains(*token) || tensValues().contains(*token) ||
                     *token == u"hundred" || isScale(*token));
}

// Expects lower-case text, since any character outside a-z and 0-9 only separates. A change
// between letters and digits also splits, so "21st" gives "21" and "st". Tokens are never empty,
// which lets the reader look at the first character unchecked.
QStringList tokens(const QString& text) {
    QStringList found;
    QString run;
    auto kindOf = [](QChar c) {
        return c >= u'a' && c <= u'z' ? 1 : (c >= u'0' && c <= u'9' ? 2 : 0);
    };
    int runKind = 0;
    for (QChar c : text) {
        const int kind = kindOf(c);
        if (kind != runKind && !run.isEmpty()) {
            found << run;
            run.clear();
        }
        if (kind != 0)
            run += c;
        runKind = kind;
    }
    if (!run.isEmpty())
        found << run;
    return found;
}

// Builds numbers from number words the way they are spoken: "two thousand twenty seven" is one
// number, "twenty twelve" two.
class NumberReader {
public:
    QStringList read(const QStringList& words) {
        for (qsizetype i = 0; i < words.size(); ++i) {
            const std::optional<QString> next =
                i + 1 < words.size() ? std::optional<QString>(words[i + 1]) : std::nullopt;
            take(words[i], next);
        }
        flush();
        return values;
    }

private:
    enum class Kind { none, unit, tens, hundred, scale };

    QStringList values;
    // The part already closed by "thousand" or "million"; `current` gathers what follows it.
    double total = 0;
    double current = 0;
    Kind kind = Kind::none;
    // True while `current` holds no spoken value. This tells a spoken "zero", which must be
    // emitted, from nothing at all.
    bool fresh = true;

    bool pending() const { return !fresh || total > 0; }
    bool afterMultiplier() const { return kind == Kind::hundred || kind == Kind::scale; }

    // Emits the number in progress, if there is one, and clears only `total`. The caller must then
    // set or reset `current`, `kind` and `fresh`, or the old value would be emitted again.
    void flush() {
        if (!fresh)
            values << numeral(total + current);
        else if (total > 0)
            values << numeral(total);
        total = 0;
    }

    void startOver() {
        current = 0;
        kind = Kind::none;
        fresh = true;
    }

    void join(double value) { current = fresh ? value : value + current; }

    void take(const QString& token, const std::optional<QString>& next) {
        if (token[0].isDigit()) {
            flush();
            values << numeral(token);
            startOver();
        } else if (auto unit = unitValues().constFind(token); unit != unitValues().cend()) {
            // A unit joins after tens only when below ten: "twenty seven" is 27, but "twenty
            // twelve" flushes 20 and starts 12. After "hundred", "thousand" or "million" any unit
            // joins.
            if ((kind == Kind::tens && *unit < 10) || (afterMultiplier() && pending())) {
                join(*unit);
            } else {
                flush();
                current = *unit;
            }
            kind = Kind::unit;
            fresh = false;
        } else if (auto tens = tensValues().constFind(token); tens != tensValues().cend()) {
            // Tens join only after a multiplier: "one hundred twenty" is 120, while "nineteen
            // eighty" stays 19 and 80.
            if (afterMultiplier() && pending()) {
                join(*tens);
            } else {
                flush();
                current = *tens;
            }
            kind = Kind::tens;
            fresh = false;
        } else if (token == u"hundred") {
            // Multiplies whatever has been gathered, so "twenty five hundred" is 2500; alone it
            // means 100.
            current = fresh ? 100 : current * 100;
            kind = Kind::hundred;
            fresh = false;
        } else if (isScale(token)) {
            if (fresh)
                current = 1;
            // "two thousand twenty seven" moves 2 * 1000 into `total`; with `current` empty and
            // `kind` at scale, 20 and then 7 join to give 2027.
            total += (token == u"thousand" ? 1e3 : 1e6) * current;
            current = 0;
            kind = Kind::scale;
            fresh = true;
        } else if ((token == u"o" || token == u"oh") && kind == Kind::unit && next &&
                   unitValues().contains(*next)) {
            // A spoken "oh" between units is a zero of its own: "nine oh five" gives 9, 0, 5.
            // `kind` stays at unit, so the next word flushes the zero instead of joining it.
            flush();
            current = 0;
            fresh = false;
        } else if (token == u"a" && next && (*next == u"hundred" || isScale(*next))) {
            flush();
            current = 1;
            kind = Kind::unit;
            fresh = false;
        } else if (token == u"and" && pending() && isNumeric(next) && afterMultiplier()) {
            // "one hundred and five" stays one number.
        } else if (token == u"st" || token == u"nd" || token == u"rd" || token == u"th") {
            // The ending of a written ordinal such as 21st.
        } else {
            flush();
            startOver();
        }
    }
};

QString digitString(const QStringList& values) {
    return values.join(QString());
}

bool isSubsequence(const QString& a, const QString& b) {
    qsizetype at = 0;
    for (QChar c : a) {
        at = b.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// Values are paired regardless of order, and a repeated value needs a partner for each occurrence.
// With `corrected`, unpaired spoken values are allowed.
bool valuesMatch(const QStringList& spoken, const QStringList& written, bool corrected) {
    QStringList left = spoken;
    bool everyFound = true;
    for (const auto& value : written) {
        const auto at = left.indexOf(value);
        if (at < 0) {
            everyFound = false;
            break;
        }
        left.removeAt(at);
    }
    if (everyFound && (corrected || left.isEmpty()))
        return true;
    // Joined digits let spoken 20 and 12 match a written 2012. After "twenty twelve no wait twenty
    // thirteen" the spoken digits are 20122013, and 2013 is found in them as a subsequence.
    const QString spokenDigits = digitString(spoken);
    const QString writtenDigits = digitString(written);
    return spokenDigits == writtenDigits ||
           (corrected && isSubsequence(writtenDigits, spokenDigits));
}

// A spoken "first" that only opens the first task of what became a numbered list.
const Regex& firstStepOpening() {
    static const Regex pattern = [] {
        QStringList verbs = taskVerbs();
        std::sort(verbs.begin(), verbs.end());
        // Matches only at the start of the text or after a sentence end, past any fillers. The
        // lookahead leaves the verb in the text.
        return Regex(uR"((?i)(?:^|[.!?]\s+)(?:(?:um|uh|so|okay|ok)\W+)*first,?\s+(?=(?:)"_s +
                     verbs.join(u'|') + uR"(|go\s+(?:through|over))\b))"_s);
    }();
    return pattern;
}

} // namespace

QStringList numberValues(const QString& text) {
    // Without these two steps "1,234" would read as 1 and 234, and "5:00" as 5 and 0.
    static const Regex thousandsComma(uR"((?<=\d),(?=\d{3}))"_s);
    static const Regex fullHour(uR"((?<=\d):00\b)"_s);
    const QString plain = fullHour.replaced(thousandsComma.replaced(text.toLower(), {}), {});
    return NumberReader().read(tokens(plain));
}

bool numbersMatch(const QString& said, const QString& wrote, bool corrected) {
    static const Regex listNumbering(uR"((?m)^\s*\d{1,2}[.)]\s+)"_s);
    const QStringList spoken = numberValues(said);
    const QString plainWritten = listNumbering.replaced(wrote, {});
    // "First" is dropped only if list numbering was actually removed from the written text;
    // otherwise it still has to be matched.
    const QStringList spokenForList =
        plainWritten == wrote ? spoken : numberValues(firstStepOpening().replaced(said, u" "_s));
    // Either reading may succeed. For "first go over the plan, then the budget" written as items 1
    // and 2, the full lists differ (1 against 1, 2), but both stripped lists are empty and match.
    return valuesMatch(spoken, numberValues(wrote), corrected) ||
           valuesMatch(spokenForList, numberValues(plainWritten), corrected);
}

bool correctsANumber(const QStringList& words) {
    // Searches from `from` up to but not including `to`, clamped to the list, so cues near either
    // end are fine.
    auto hasNumber = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, words.size()); ++i)
            if (words[i] == u"#")
                return true;
        return false;
    };
    const auto cues = Polisher::correctionCueIndices(words);
    return std::any_of(cues.cbegin(), cues.cend(), [&](qsizetype cue) {
        // Looks at the eight words before the cue and the three after it. In "at # no wait #" with
        // a cue at index 2, the numbers at 1 and 4 both count.
        return hasNumber(cue - 8, cue) && hasNumber(cue + 1, cue + 4);
    });
}

} // namespace Polisher

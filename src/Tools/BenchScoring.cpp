/*
 * Turns two texts into comparable word lists and counts the edits between them. normalize rewrites
 * the text, cuts it into tokens, trims their outer apostrophes and spells whole numbers through
 * integer, numberWords and spell. wordErrors runs both texts through it, composes the words so
 * that equal characters match, and takes the edit distance over words. The ICU helpers convert
 * between QString and UnicodeString, which both hold UTF-16.
 */
#include "Tools/BenchScoring.h"

#include "Runtime/Regex.h"
#include "Text/EditDistance.h"

#include <algorithm>
#include <optional>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <vector>

namespace Bench {

const std::array<QString, 20> digitWords{"zero",    "one",     "two",       "three",    "four",
                                         "five",    "six",     "seven",     "eight",    "nine",
                                         "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                         "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

// The empty entries are not read: spell takes tens from here only for 20 to 99.
const std::array<QString, 10> tensWords{"",      "",      "twenty",  "thirty", "forty",
                                        "fifty", "sixty", "seventy", "eighty", "ninety"};

namespace {

icu::UnicodeString unicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                              int32_t(text.size()));
}

QString qt(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Full lower-casing, the same everywhere: the root locale's rules.
QString lowerCased(const QString& text) {
    return qt(unicode(text).toLower(icu::Locale::getRoot()));
}

// Letters, marks and digits of any script.
bool isLetterNumberOrMark(UChar32 c) {
    // Marks count so that a letter followed by a combining accent stays in one word.
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

QStringList tokens(const QString& text) {
    const auto source = unicode(text);
    QStringList found;
    icu::UnicodeString current;
    // Steps by code point, so a character stored as a surrogate pair is classified whole.
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const UChar32 c = source.char32At(i);
        if (isLetterNumberOrMark(c) || c == u'\'') {
            current.append(c);
            continue;
        }
        if (!current.isEmpty())
            found << qt(current);
        current.remove();
    }
    if (!current.isEmpty())
        found << qt(current);
    return found;
}

QString trimmedApostrophes(const QString& token) {
    qsizetype start = 0;
    qsizetype end = token.size();
    while (start < end && token[start] == u'\'')
        ++start;
    while (end > start && token[end - 1] == u'\'')
        --end;
    return token.mid(start, end - start);
}

// A decimal integer of ASCII digits that fits a signed 64-bit integer.
std::optional<std::uint64_t> integer(const QString& token) {
    // The digit test comes first because toLongLong also takes a sign. A run of digits too large
    // for qint64 stays in the text as written.
    if (token.isEmpty() ||
        !std::all_of(token.begin(), token.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool fits = false;
    const qint64 value = token.toLongLong(&fits);
    if (!fits)
        return std::nullopt;
    return std::uint64_t(value);
}

// Three digits with a zero among them are read digit by digit, 0 as "oh": 404, 007.
QStringList numberWords(const QString& digits, std::uint64_t value) {
    // Looks at the digits as written, since the value of 007 has lost its zeros. 120 becomes one
    // two oh, while 0042 has four digits and is spelt from its value as forty two.
    if (digits.size() != 3 || !digits.contains(u'0'))
        return spell(value);
    QStringList words;
    for (const QChar digit : digits)
        words << (digit == u'0' ? QStringLiteral("oh") : digitWords[digit.unicode() - u'0']);
    return words;
}

} // namespace

QString composed(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    // If ICU reports an error, the text is returned as it came.
    if (U_FAILURE(status))
        return text;
    const auto normalised = nfc->normalize(unicode(text), status);
    return U_FAILURE(status) ? text : qt(normalised);
}

QStringList spell(std::uint64_t n) {
    if (n < 20)
        return {digitWords[n]};
    if (n < 100) {
        QStringList words{tensWords[n / 10]};
        if (n % 10)
            words << digitWords[n % 10];
        return words;
    }
    if (n < 1000) {
        QStringList words{digitWords[n / 100]};
        // spell(0) answers zero, which is dropped here, so 300 is just three.
        for (const QString& word : spell(n % 100))
            if (word != "zero")
                words << word;
        return words;
    }
    QStringList words;
    for (const QChar digit : QString::number(n))
        words << digitWords[digit.unicode() - u'0'];
    return words;
}

QStringList normalize(const QString& text) {
    static const Regex clock(uR"((\d+):(\d+))");
    QString prepared = lowerCased(text);
    // tokens keeps only the straight apostrophe, so a curly one left in place would split let's in
    // two.
    prepared.replace(QChar(0x2019), u'\'');
    prepared.replace(u'-', u' ');
    // Done before tokens, which would drop the sign; 50% ends as fifty, percent.
    prepared.replace(QStringLiteral("%"), QStringLiteral(" percent"));
    prepared = clock.replaced(prepared, "$1 $2");
    QStringList words;
    for (const QString& token : tokens(prepared)) {
        const QString word = trimmedApostrophes(token);
        if (word.isEmpty())
            continue;
        if (const auto value = integer(word))
            words << numberWords(word, *value);
        else
            words << (word == "ok" ? QStringLiteral("okay") : word);
    }
    return words;
}

std::pair<int, int> wordErrors(const QString& ref, const QString& hyp) {
    QStringList r = normalize(ref);
    QStringList h = normalize(hyp);
    if (r.isEmpty())
        return {int(h.size()), 0};
    // Words written differently but meaning the same characters compare equal.
    std::transform(r.begin(), r.end(), r.begin(), composed);
    std::transform(h.begin(), h.end(), h.begin(), composed);
    // For "let's meet at 3" heard as "lets meet at three", one of four words differs, giving 1 and
    // 4.
    return {TextProcessor::editDistance(r, h), int(r.size())};
}

} // namespace Bench

/*
 * Wraps ICU's regular expressions for QString. Copies of an expression share one compiled pattern,
 * while matchers, which carry the state of a search, are made for each call or borrowed by a
 * scanner from a pool behind a mutex. Text reaches ICU as a view of the QString's own buffer, so
 * it must stay alive and unchanged during a search; results come back as offsets together with the
 * text. ICU's errors surface as no match, the matches found so far or the unchanged text, not as
 * exceptions.
 */
#include "Runtime/Regex.h"

#include <mutex>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <vector>

// Shared as const between expressions and scanners, hence the mutable pool. The pattern is
// declared before the matchers that refer to it, so it is destroyed after them.
struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
    // Matchers no scanner holds, kept for the next one: making a matcher costs more than most
    // searches in a short text.
    mutable std::mutex idleLock;
    mutable std::vector<std::unique_ptr<icu::RegexMatcher>> idle;
};

namespace {

// A read-only view of the QString's UTF-16 buffer; the string must outlive it.
icu::UnicodeString view(QStringView text) {
    // The false says that the buffer need not end in a NUL, since a QStringView may be a slice of
    // a longer string.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString toQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

Regex::Match readMatch(const icu::RegexMatcher& matcher, const QString& text) {
    Regex::Match match;
    const int32_t groups = matcher.groupCount();
    match.groupStart.reserve(groups + 1);
    match.groupEnd.reserve(groups + 1);
    // groupCount() leaves out the whole match, so the loop runs one further. For (a)|(b) on "b"
    // the starts are 0, -1, 0 and the ends 1, -1, 1.
    for (int32_t group = 0; group <= groups; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher.start(group, status);
        const int32_t end = matcher.end(group, status);
        const bool ok = U_SUCCESS(status) && start >= 0;
        match.groupStart.push_back(ok ? start : -1);
        match.groupEnd.push_back(ok ? end : -1);
    }
    match.start = match.groupStart[0];
    match.end = match.groupEnd[0];
    // The match shares the text, so captured() still works after the caller's string has changed
    // or gone.
    match.source = text;
    return match;
}

// Letters and digits must stay bare, because a backslash gives many of them a meaning, as in \b or
// \1. "C++ 2" is therefore escaped as "C\+\+ 2".
bool isPatternSyntax(QChar c) {
    return c.unicode() < 128 && c.isPrint() && !c.isLetterOrNumber() && c != u'_' && c != u' ';
}

} // namespace

bool Regex::Match::took(int group) const {
    return group >= 0 && group < static_cast<int>(groupStart.size()) && groupStart[group] >= 0;
}

// A group that took no part and one that matched an empty stretch both give an empty string;
// took() tells them apart.
QString Regex::Match::captured(int group) const {
    if (!took(group))
        return {};
    return source.mid(groupStart[group], groupEnd[group] - groupStart[group]);
}

Regex::Regex(QStringView pattern, int options) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const uint32_t flags = (options & caseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> built(
        icu::RegexPattern::compile(view(pattern), flags, parseError, status));
    if (U_SUCCESS(status) && built) {
        auto made = std::make_shared<Compiled>();
        made->pattern = std::move(built);
        compiled = std::move(made);
    }
}

std::optional<Regex::Match> Regex::match(const QString& text, qsizetype from) const {
    // `from` may equal the text's size, where a pattern such as $ can still match.
    if (!compiled || from < 0 || from > text.size())
        return std::nullopt;
    const auto input = view(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher->find(static_cast<int64_t>(from), status) ||
        U_FAILURE(status))
        return std::nullopt;
    return readMatch(*matcher, text);
}

std::vector<Regex::Match> Regex::matches(const QString& text) const {
    std::vector<Match> found;
    if (!compiled)
        return found;
    // The matcher refers to this string instead of copying it, so it has to be a named local that
    // outlives the matcher.
    const auto input = view(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->pattern->matcher(input, status));
    if (U_FAILURE(status))
        return found;
    // find() continues after the previous match and steps past an empty one by itself, so the loop
    // ends.
    while (matcher->find(status) && U_SUCCESS(status))
        found.push_back(readMatch(*matcher, text));
    return found;
}

QString Regex::replaced(const QString& text, const QString& replacementTemplate) const {
    if (!compiled)
        return text;
    const auto input = view(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->pattern->matcher(input, status));
    if (U_FAILURE(status))
        return text;
    // ICU reads the template here; naming a group the pattern lacks is an error, which returns the
    // text unchanged.
    const auto result = matcher->replaceAll(view(replacementTemplate), status);
    return U_SUCCESS(status) ? toQString(result) : text;
}

QString Regex::escaped(QStringView literal) {
    QString pattern;
    pattern.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        if (isPatternSyntax(c))
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

QStringList Regex::split(const QString& text) const {
    QStringList pieces;
    qsizetype from = 0;
    // Splitting "a,,b" at a comma gives "a", "" and "b"; a text without a match comes back as the
    // single piece.
    for (const auto& found : matches(text)) {
        pieces << text.mid(from, found.start - from);
        from = found.end;
    }
    pieces << text.mid(from);
    return pieces;
}

// K gives {k, k}. ß gives {ß, s}: its simple folding is itself, its full folding "ss".
std::array<char32_t, 2> Regex::caseKeys(char32_t c) {
    if (c < 128) {
        const char32_t lower = c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
        return {lower, lower};
    }
    const auto simple = static_cast<char32_t>(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
    // A code point above U+FFFF takes two UTF-16 units. The append macro checks nothing, so `c`
    // must be a valid code point.
    UChar source[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, UChar32(c));
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t foldedLength =
        u_strFoldCase(folded, 8, source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status) || foldedLength <= 0)
        return {simple, simple};
    UChar32 first = 0;
    int32_t at = 0;
    U16_NEXT_UNSAFE(folded, at, first);
    return {simple, static_cast<char32_t>(first)};
}

void Regex::appendReplacement(QString& result, const Match& match,
                              QStringView replacementTemplate) {
    // With group 1 holding "ab", "$12" gives "ab2" and "\$1" gives "$1". A group that took no part
    // adds nothing, and a backslash at the very end is copied as it stands.
    for (qsizetype i = 0; i < replacementTemplate.size(); ++i) {
        const QChar c = replacementTemplate[i];
        if (c == u'\\' && i + 1 < replacementTemplate.size()) {
            result += replacementTemplate[++i];
        } else if (c == u'$' && i + 1 < replacementTemplate.size() &&
                   replacementTemplate[i + 1].isDigit()) {
            const int group = replacementTemplate[++i].digitValue();
            if (match.took(group))
                result += QStringView(match.source)
                              .mid(match.groupStart[group],
                                   match.groupEnd[group] - match.groupStart[group]);
        } else {
            result += c;
        }
    }
}

// Kept on the heap so that moving a Scanner leaves `input` at the address its matcher refers to.
// On destruction the matcher goes back to the pool for the next scanner.
struct Regex::Scanner::State {
    std::shared_ptr<const Compiled> compiled;
    icu::UnicodeString input;
    std::unique_ptr<icu::RegexMatcher> matcher;

    ~State() {
        if (!matcher)
            return;
        std::lock_guard guard(compiled->idleLock);
        compiled->idle.push_back(std::move(matcher));
    }
};

Regex::Scanner::Scanner(const Regex& regex, const QString& text)
    : state(std::make_unique<State>()), text(text) {
    if (!regex.compiled)
        return;
    state->compiled = regex.compiled;
    state->input = view(text);
    {
        std::lock_guard guard(regex.compiled->idleLock);
        if (!regex.compiled->idle.empty()) {
            state->matcher = std::move(regex.compiled->idle.back());
            regex.compiled->idle.pop_back();
        }
    }
    if (state->matcher) {
        // A pooled matcher still refers to the input of the scanner that returned it, so it must
        // be reset before any other use.
        state->matcher->reset(state->input);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    state->matcher.reset(regex.compiled->pattern->matcher(state->input, status));
    // Dropping a matcher that failed makes at() find nothing and keeps it out of the pool.
    if (U_FAILURE(status))
        state->matcher.reset();
}

Regex::Scanner::Scanner(Scanner&&) noexcept = default;
Regex::Scanner::~Scanner() = default;

std::optional<Regex::Match> Regex::Scanner::at(qsizetype position) {
    if (!state->matcher || position < 0 || position > text.size())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The match must start at `position` but may end before the text does: for the pattern cat in
    // "the cats", position 4 gives 4 to 7 and position 3 gives nothing.
    if (!state->matcher->lookingAt(static_cast<int64_t>(position), status) || U_FAILURE(status))
        return std::nullopt;
    return readMatch(*state->matcher, text);
}

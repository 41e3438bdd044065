#include "Text/SpokenCorrections.h"

#include "Runtime/Regex.h"
#include "Text/LiteralScan.h"
#include "Text/ProtectedSpans.h"
#include "Text/SmartFormatting.h"
#include "Text/Trimming.h"

#include <QSet>
#include <QStringList>
#include <optional>

using namespace Qt::StringLiterals;

namespace TextProcessor {

namespace {

const QString time = u"(?:\\d{1,2}(?::\\d{2})?|one|two|three|four|five|six|seven|eight|nine|ten|"
                     u"eleven|twelve|noon|midnight)"_s;
const QString timeSuffix = u"(?:\\s+(?:o'clock|am|pm|a\\.m\\.|p\\.m\\.))?"_s;
// No match may end in a time that a list of times goes on from.
const QString listGuard = u"(?!\\s*,\\s*(?:"_s + time + u"|and|or)\\b)(?!\\s+(?:and|or)\\b)"_s;

using WordSet = QSet<QString>;

const WordSet leadWords{u"at"_s,   u"on"_s,   u"in"_s,      u"by"_s,    u"for"_s,     u"to"_s,
                        u"from"_s, u"with"_s, u"before"_s,  u"after"_s, u"around"_s,  u"until"_s,
                        u"this"_s, u"next"_s, u"tonight"_s, u"today"_s, u"tomorrow"_s};
const WordSet partsOfDay{u"morning"_s, u"afternoon"_s, u"evening"_s, u"night"_s};
const WordSet alsoWords{u"too"_s, u"also"_s, u"is"_s, u"was"_s, u"are"_s, u"were"_s};
const WordSet hesitations{u"um"_s, u"uh"_s, u"er"_s, u"ah"_s, u"uhm"_s, u"erm"_s, u"oh"_s, u"no"_s};
const WordSet familyWords{u"mom"_s,     u"dad"_s,     u"mum"_s,  u"mother"_s, u"father"_s,
                          u"grandma"_s, u"grandpa"_s, u"nana"_s, u"papa"_s};
const WordSet roleTitles{u"ceo"_s, u"cfo"_s, u"cto"_s, u"coo"_s, u"vp"_s, u"hr"_s,
                         u"it"_s,  u"pm"_s,  u"gm"_s,  u"dr"_s,  u"md"_s};
const WordSet determiners{u"the"_s, u"our"_s, u"my"_s, u"your"_s, u"their"_s, u"his"_s,
                          u"her"_s, u"its"_s, u"a"_s,  u"an"_s,   u"new"_s};
const WordSet contactVerbs{u"call"_s,    u"tell"_s,   u"text"_s,   u"ask"_s,  u"email"_s,
                           u"message"_s, u"invite"_s, u"meet"_s,   u"see"_s,  u"thank"_s,
                           u"send"_s,    u"ping"_s,   u"remind"_s, u"pick"_s, u"visit"_s,
                           u"try"_s,     u"book"_s,   u"add"_s,    u"cc"_s,   u"include"_s};
const WordSet tensWords{u"twenty"_s, u"thirty"_s,  u"forty"_s,  u"fifty"_s,
                        u"sixty"_s,  u"seventy"_s, u"eighty"_s, u"ninety"_s};
const WordSet anchorSkipWords{u"i"_s, u"a"_s, u"the"_s};

// A word holding a protected identifier is its placeholder, whose index is written in digits:
// it is no number and equals no spoken word, so a correction never takes it for one.
QString normal(const QString& word) {
    if (containsPlaceholder(word))
        return word;
    return Trimming::trimmedWhere(word.toLower(),
                                  [](QChar c) { return !c.isLetterOrNumber() && !c.isMark(); });
}

std::optional<WordKind> kind(const QString& word) {
    if (containsPlaceholder(word))
        return std::nullopt;
    return wordKind(word);
}

bool hasKind(const QString& word, WordKind wanted) {
    return kind(word) == wanted;
}

QStringList wordsOf(const QString& text) {
    return text.split(u' ', Qt::SkipEmptyParts);
}

bool endsWithListBreak(const QString& word) {
    return word.endsWith(u',') || word.endsWith(u';');
}

bool isSentenceEnd(QChar c) {
    return c == u'.' || c == u'!' || c == u'?' || c == u'\n';
}

// Where the current sentence begins in `before`: just after its last sentence end and the
// white space that follows it (0 when there is none). This is where the expression
// "[.!?\n]\s*(?=[^.!?\n]*$)" first matches, found without its backtracking over long runs
// of white space. Its "$" also matches before a final line break, so a "\n" that ends
// `before` is the last sentence end only when there is no other.
qsizetype sentenceStart(const QString& before) {
    const qsizetype size = before.size();
    const bool finalBreak = size > 0 && before[size - 1] == u'\n';
    qsizetype last = (finalBreak ? size - 1 : size) - 1;
    while (last >= 0 && !isSentenceEnd(before[last]))
        --last;
    if (last < 0)
        return finalBreak ? size : 0;
    // An earlier sentence end starts the match when nothing but white space follows it up to
    // the last one.
    qsizetype end = last;
    for (qsizetype j = last - 1; j >= 0 && Trimming::isRegexSpace(before[j + 1]); --j)
        if (isSentenceEnd(before[j]))
            end = j;
    qsizetype start = end + 1;
    while (start < size && Trimming::isRegexSpace(before[start]))
        ++start;
    return start;
}

// The number rule: which of the numbers before the cue the fix replaces.
qsizetype numberAnchor(const QStringList& x, qsizetype n, const QStringList& fix) {
    qsizetype start = n;
    while (start > 0 && hasKind(x[start - 1], WordKind::number) && !endsWithListBreak(x[start - 1]))
        --start;
    const qsizetype runLength = n - start + 1;
    bool spelled = true;
    bool allThreeOrFour = true;
    for (qsizetype i = start; i <= n; ++i) {
        const QString word = normal(x[i]);
        spelled = spelled && !(word.size() > 0 && word[0].isNumber());
        allThreeOrFour = allThreeOrFour && (word.size() == 3 || word.size() == 4);
    }
    qsizetype fixNumbers = 0;
    while (fixNumbers < fix.size() && hasKind(fix[fixNumbers], WordKind::number))
        ++fixNumbers;
    const bool allShort = runLength >= 3 || allThreeOrFour;
    const QString fixFirst = normal(fix.first());
    std::optional<qsizetype> tensPosition;
    if (spelled && tensWords.contains(fixFirst))
        for (qsizetype i = n; i >= start && !tensPosition; --i)
            if (tensWords.contains(normal(x[i])))
                tensPosition = i;

    if (normal(x[start]) == fixFirst)
        return start;
    if (tensPosition && *tensPosition > start)
        return *tensPosition;
    const QString last = normal(x[n]);
    const bool lastIsTwoDigits = last.size() == 2 && last[0].isNumber() && last[1].isNumber();
    bool fixIsTwoDigits = false;
    const int fixValue = fixFirst.toInt(&fixIsTwoDigits);
    fixIsTwoDigits = fixIsTwoDigits && fixFirst.size() == 2 && fixValue >= 13 && fixValue <= 99;
    if (runLength == 2 && lastIsTwoDigits &&
        ((fixNumbers == 1 && fixIsTwoDigits) ||
         ((fixNumbers == 1 || fixNumbers == 2) && tensWords.contains(fixFirst))))
        return n;
    if (fixNumbers < runLength && !spelled)
        return allShort ? n - (fixNumbers - 1) : start;
    return start;
}

bool isRoleTitleAfterDeterminer(const QStringList& x, qsizetype at) {
    if (at < 1 || !determiners.contains(normal(x[at - 1])) || !roleTitles.contains(normal(x[at])))
        return false;
    for (const QChar c : x[at])
        if (c.isLetter() && !c.isUpper())
            return false;
    return true;
}

// The name rule: where a (possibly several-word) name before the cue begins.
std::optional<qsizetype> nameAnchor(const QStringList& x, qsizetype n, const QString& marker) {
    if (n == 0)
        return std::nullopt;
    qsizetype i = n;
    while (i > 1) {
        const QString& p = x[i - 1];
        if (!hasKind(p, WordKind::name) || endsWithListBreak(p) ||
            familyWords.contains(normal(p)) || isRoleTitleAfterDeterminer(x, i - 1))
            break;
        --i;
    }
    if (i == 1 && hasKind(x[0], WordKind::name) && !contactVerbs.contains(normal(x[0])) &&
        !familyWords.contains(normal(x[0])))
        return std::nullopt;
    const QString m = marker.toLower();
    if (m.contains(u"mean") || m.contains(u"wait"))
        return i;
    return std::nullopt;
}

// Whether the words after a "mean" or "sorry" cue have the shape of a fix rather than of a
// new thought.
bool hasFixShape(const QStringList& fix) {
    qsizetype i = 0;
    while (i < fix.size() && kind(fix[i]))
        ++i;
    const qsizetype rest = fix.size() - i;
    const QString w = i < fix.size() ? normal(fix[i]) : QString();
    const QString w2 = i + 1 < fix.size() ? normal(fix[i + 1]) : QString();
    const bool allKinds = i == fix.size();
    const auto firstKind = kind(fix.first());
    const bool numberPlusOne = rest == 1 && firstKind == WordKind::number && !alsoWords.contains(w);
    if (firstKind == WordKind::day && partsOfDay.contains(w)) {
        if (rest == 1)
            return true;
        if (leadWords.contains(w2) && rest <= 5)
            return true;
    } else if (allKinds || numberPlusOne) {
        return true;
    }
    return leadWords.contains(w) && rest < 5;
}

// A correction spoken without punctuation ("Friday no wait Monday"): how many of the words
// before the cue to keep.
std::optional<qsizetype> swapAroundWait(const QString& marker, const QStringList& x,
                                        const QStringList& fix) {
    if (fix.isEmpty() || marker.isEmpty())
        return std::nullopt;
    const QString m = marker.toLower();
    const bool wait = m.contains(u"wait");
    if (!wait && !m.contains(u"mean") && !m.contains(u"sorry"))
        return std::nullopt;
    if (!marker[0].isSpace())
        return std::nullopt;
    const QString trimmed = Trimming::trimBlanks(marker);
    if (wait && (trimmed.endsWith(u',') || trimmed.endsWith(u':')))
        return std::nullopt;
    if (!wait && !hasFixShape(fix))
        return std::nullopt;

    qsizetype n = x.size() - 1;
    while (n > 0 && hesitations.contains(normal(x[n])))
        --n;
    const auto xKind = kind(x[n]);
    if (!xKind || xKind != kind(fix.first()) || normal(x[n]) == normal(fix.first()))
        return std::nullopt;
    switch (*xKind) {
    case WordKind::day:
    case WordKind::month:
        return n;
    case WordKind::number:
        return numberAnchor(x, n, fix);
    case WordKind::name:
        return nameAnchor(x, n, marker);
    }
    return std::nullopt;
}

// A correction after punctuation ("Friday, actually Monday"): the repeated word, or the last
// word of the same kind, among the last six words before the cue.
std::optional<qsizetype> correctionAnchor(const QStringList& x, const QString& fixFirst) {
    const qsizetype lowest = std::max<qsizetype>(x.size() - 6, 0);
    const QString f = normal(fixFirst);
    if (!f.isEmpty() && !anchorSkipWords.contains(f))
        for (qsizetype i = x.size() - 1; i >= lowest; --i)
            if (normal(x[i]) == f)
                return i;
    const auto fixKind = kind(fixFirst);
    if (!fixKind)
        return std::nullopt;
    for (qsizetype i = x.size() - 1; i >= lowest; --i)
        if (kind(x[i]) == fixKind && !(fixKind == WordKind::name && i == 0))
            return i;
    return std::nullopt;
}

std::optional<qsizetype> wordsToKeep(const QString& marker, const QStringList& x,
                                     const QStringList& fix) {
    if (const auto k = swapAroundWait(marker, x, fix))
        if (!(hasKind(fix.first(), WordKind::name) && fix.size() > 5))
            return k;
    const QChar first = marker[0];
    const qsizetype fixLimit = first == u'.' ? 3 : 5;
    const QString m = marker.toLower();
    if (m.contains(u"sorry") && !m.contains(u"mean") && hasKind(fix.first(), WordKind::name))
        return std::nullopt;
    if ((first == u',' || first == u';' || first == u'.') && fix.size() <= fixLimit)
        return correctionAnchor(x, fix.first());
    return std::nullopt;
}

} // namespace

// A match never starts inside a run of white space (it would start at the run's beginning),
// so "(?<!\s)" changes no result and spares a retry at every character of a long run.
const Regex& correctionCue() {
    static const QString waitNo =
        u"wait,?\\s+no(?!\\s+(?:one|more|longer|matter)\\b)(?!,\\s+(?:one\\s+(?:more|second|sec|"
        u"thing|minute|moment)|more|longer|matter)\\b)"_s;
    static const Regex pattern(u"(?:[,;.]\\s*(?:no,?\\s+wait|"_s + waitNo +
                                   u"|sorry,?\\s+i\\s+mean|i mean|or rather|make that|sorry|"
                                   u"actually)|(?<!\\s)\\s+(?:no,?\\s+wait|"_s +
                                   waitNo +
                                   u"|sorry,?\\s+i\\s+mean|i\\s+mean|sorry))[,:]?\\s+"
                                   u"(?:(?:um|uh|er|ah|uhm|erm|oh),?\\s+)*"_s,
                               Regex::caseInsensitive);
    return pattern;
}

// Whether a correction cue may start at `position`: after ",", ";" or "." and optional white
// space, or as a whole run of white space, comes a word that may begin a cue.
bool mayStartCorrectionCue(const QString& text, qsizetype position) {
    if (position >= text.size())
        return false;
    const QChar c = text[position];
    qsizetype word = position;
    if (c == u',' || c == u';' || c == u'.')
        ++word;
    else if (!Trimming::isRegexSpace(c) ||
             (position > 0 && Trimming::isRegexSpace(text[position - 1])))
        return false;
    while (word < text.size() && Trimming::isRegexSpace(text[word]))
        ++word;
    // The cue phrases as far as they go before their first optional part.
    static const LiteralScan::Words cueWords{"no", "wait", "sorry", "i", "or", "make", "actually"};
    if (!cueWords.mayStartAt(text, word))
        return false;
    return LiteralScan::mayHoldPhrase(text, word, {"no", "wait"}) ||
           LiteralScan::mayHoldPhrase(text, word, {"wait", "no"}) ||
           LiteralScan::mayHoldPhrase(text, word, {"sorry"}) ||
           LiteralScan::mayHoldPhrase(text, word, {"i", "mean"}) ||
           LiteralScan::mayHoldPhrase(text, word, {"or", "rather"}) ||
           LiteralScan::mayHoldPhrase(text, word, {"make", "that"}) ||
           LiteralScan::mayHoldPhrase(text, word, {"actually"});
}

namespace {

constexpr std::string_view timeWordList[] = {"one",    "two",    "three", "four",    "five",
                                             "six",    "seven",  "eight", "nine",    "ten",
                                             "eleven", "twelve", "noon",  "midnight"};

const LiteralScan::Words& timeWords() {
    static const LiteralScan::Words words(std::begin(timeWordList), std::end(timeWordList));
    return words;
}

bool mayStartTime(const QString& text, qsizetype at) {
    return at < text.size() && (!LiteralScan::isAscii(text[at]) || text[at].isDigit() ||
                                timeWords().mayStartAt(text, at));
}

const LiteralScan::Words& noWords() {
    static const LiteralScan::Words words{"no", "oops"};
    return words;
}

qsizetype skipSeparators(const QString& text, qsizetype at) {
    while (at < text.size() && (Trimming::isRegexSpace(text[at]) || text[at] == u','))
        ++at;
    return at;
}

// Whether "no", "nope" or "oops" may follow a time that ends at `end`, with or without the
// time's suffix, after blanks and a comma.
bool mayFollowWithNo(const QString& text, qsizetype end) {
    if (end < text.size() && !LiteralScan::isAscii(text[end]))
        return true;
    const qsizetype next = skipSeparators(text, end);
    if (noWords().mayStartAt(text, next))
        return true;
    if (next == end || next >= text.size())
        return false;
    static constexpr std::string_view suffixes[] = {"o'clock", "am", "pm", "a.m.", "p.m."};
    for (const std::string_view suffix : suffixes) {
        const qsizetype after = next + qsizetype(suffix.size());
        if (LiteralScan::mayHold(text, next, suffix) &&
            (after >= text.size() || !LiteralScan::isAscii(text[after]) ||
             noWords().mayStartAt(text, skipSeparators(text, after))))
            return true;
    }
    return false;
}

} // namespace

bool mayStartNoRepeat(const QString& text, qsizetype position) {
    if (position >= text.size() || !LiteralScan::mayStartWord(text, position))
        return false;
    const QChar c = text[position];
    if (!LiteralScan::isAscii(c))
        return c.isDigit() || c.isSurrogate() || LiteralScan::mayFoldToAscii(text, position);
    if (c.isDigit()) {
        // "\d{1,2}(?::\d{2})?": every way the digits can end.
        for (qsizetype digits = 1; digits <= 2; ++digits) {
            const qsizetype end = position + digits;
            if (digits == 2 && (end > text.size() || !text[end - 1].isDigit()))
                break;
            if (end < text.size() && !LiteralScan::isAscii(text[end]))
                return true;
            if (mayFollowWithNo(text, end))
                return true;
            if (end + 2 < text.size() && text[end] == u':' &&
                (!LiteralScan::isAscii(text[end + 1]) || !LiteralScan::isAscii(text[end + 2]) ||
                 (text[end + 1].isDigit() && text[end + 2].isDigit() &&
                  mayFollowWithNo(text, end + 3))))
                return true;
        }
        return false;
    }
    if (!timeWords().mayStartAt(text, position))
        return false;
    for (const std::string_view time : timeWordList)
        if (LiteralScan::mayHold(text, position, time) &&
            mayFollowWithNo(text, position + qsizetype(time.size())))
            return true;
    return false;
}

bool mayStartBareRepeat(const QString& text, qsizetype position) {
    static const LiteralScan::Words leads{"at",   "by",     "around", "until", "till",
                                          "from", "before", "after",  "about"};
    if (position >= text.size() || !LiteralScan::mayStartWord(text, position) ||
        !leads.mayStartAt(text, position))
        return false;
    // A time follows the lead word after white space.
    qsizetype at = position;
    while (at < text.size() && LiteralScan::isAsciiWordCharacter(text[at]))
        ++at;
    if (at < text.size() && !LiteralScan::isAscii(text[at]))
        return true;
    if (at >= text.size() || !text[at].isSpace())
        return false;
    while (at < text.size() && text[at].isSpace())
        ++at;
    if (!mayStartTime(text, at))
        return false;
    // The time, as the whole run of letters, digits and colons it stands in: a shorter time
    // would leave one of them where only white space or a separator may follow.
    while (at < text.size() && (LiteralScan::isAsciiWordCharacter(text[at]) || text[at] == u':'))
        ++at;
    if (at < text.size() && !LiteralScan::isAscii(text[at]))
        return true;
    // Its suffix, then at least one separator, then the second time.
    qsizetype next = at;
    while (next < text.size() && text[next].isSpace())
        ++next;
    static constexpr std::string_view suffixes[] = {"o'clock", "am", "pm", "a.m.", "p.m."};
    if (next > at)
        for (const std::string_view suffix : suffixes)
            if (LiteralScan::mayHold(text, next, suffix)) {
                if (LiteralScan::holdsNonAscii(text, next, next + qsizetype(suffix.size())))
                    return true;
                at = next + qsizetype(suffix.size());
                break;
            }
    while (at < text.size() && text[at].isSpace())
        ++at;
    if (at < text.size() && !LiteralScan::isAscii(text[at]))
        return true;
    if (at >= text.size() || (text[at] != u',' && text[at] != u'.' && text[at] != u'-'))
        return false;
    while (at < text.size() && (text[at].isSpace() || text[at] == u',' || text[at] == u'.' ||
                                text[at] == u'-' || !LiteralScan::isAscii(text[at])))
        if (!LiteralScan::isAscii(text[at++]))
            return true;
    return mayStartTime(text, at);
}

// The separators "\\s*,?\\s*" and "\\s*,?\\s+" are written possessively, so that a long run of
// white space is crossed once instead of being split every possible way: what follows each is
// a word or a time, which never starts with white space or a comma, so only the whole run
// can come before it and the matches are the same.
const Regex& noRepeat() {
    static const Regex pattern(u"\\b"_s + time + timeSuffix +
                                   u"\\s*+,?\\s*+(?:no|nope|oops)(?:\\s*+,)?\\s++("_s + time +
                                   u")\\b"_s + listGuard,
                               Regex::caseInsensitive);
    return pattern;
}

const Regex& bareRepeat() {
    static const Regex pattern(
        u"\\b(at|by|around|until|till|from|before|after|about)\\s+"_s + time + timeSuffix +
            u"\\s*(?:,|\\.\\.\\.|\u2026|\u2014|\u2013|-)+\\s*("_s + time + u")\\b"_s + listGuard,
        Regex::caseInsensitive);
    return pattern;
}

QString applyCorrections(const QString& text) {
    const Regex& cue = correctionCue();
    if (!cue.isValid())
        return text;
    constexpr int maxCues = 8;
    QString current = text;
    std::optional<Regex::Scanner> scanner(std::in_place, cue, current);
    qsizetype position = 0;
    for (int round = 0; round < maxCues; ++round) {
        if (position >= current.size())
            break;
        const auto found = scanner->next(
            position, [&](qsizetype at) { return mayStartCorrectionCue(current, at); });
        if (!found)
            break;
        const QString marker = found->captured(0);
        const QString before = current.left(found->start);
        const QString after = current.mid(found->end);
        const qsizetype spokenStart = sentenceStart(before);
        const QString head = before.left(spokenStart);
        qsizetype fixEnd = 0;
        while (fixEnd < after.size() && !QStringView(u".,;!?\n").contains(after[fixEnd]))
            ++fixEnd;
        const QString fix = Trimming::trimBlanks(after.left(fixEnd));
        const QString tail = after.mid(fixEnd);
        const QStringList x = wordsOf(before.mid(spokenStart));
        const QStringList fixWords = wordsOf(fix);
        const auto keep =
            x.isEmpty() || fixWords.isEmpty() ? std::nullopt : wordsToKeep(marker, x, fixWords);
        if (!keep) {
            position = found->end;
            continue;
        }
        const QString kept = x.mid(0, *keep).join(u' ');
        const QString keptWithSpace = *keep > 0 ? kept + u' ' : QString();
        current = head + keptWithSpace + fix + tail;
        scanner.emplace(cue, current);
        position = head.size() + keptWithSpace.size();
    }
    return current;
}

QString applySpokenCorrections(const QString& text) {
    QString result = text;
    if (noRepeat().isValid())
        result = noRepeat().replacedWhere(
            result, u"$1", [&](qsizetype at) { return mayStartNoRepeat(result, at); });
    if (bareRepeat().isValid())
        result = bareRepeat().replacedWhere(
            result, u"$1 $2", [&](qsizetype at) { return mayStartBareRepeat(result, at); });
    return applyCorrections(result);
}

} // namespace TextProcessor

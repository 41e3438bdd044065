#include "Text/VoiceCommands.h"

#include "Runtime/Regex.h"
#include "Text/LiteralScan.h"
#include "Text/Trimming.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using Trimming::isBlank;

namespace TextProcessor {

namespace {

bool isSentenceEnd(QChar c) {
    return c == u'.' || c == u'!' || c == u'?' || c == u'\n';
}

// The head of a "scratch that": without the sentence being spoken, cut in place. Works on the
// end of the text only, so that a run of commands costs no more than the text they remove.
void dropLastSentence(QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    text.remove(0, start);
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    for (qsizetype i = end - 2; i >= 0; --i) {
        if (isSentenceEnd(text[i])) {
            text.truncate(i + 1);
            return;
        }
    }
    text.clear();
}

bool isOneOf(QChar c, QStringView set) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

// A command and the characters around it that go with it. The command words are searched for
// alone and their surroundings added by hand: an expression that starts with "\s*" or
// "[ \t]*" retries at every character of a long run of blanks.
struct Command {
    qsizetype start;
    qsizetype end;
};

// "[,.;]?\s*\bscratch that\b[,.!]?": the first command at or after `from`.
std::optional<Command> findScratchThat(Regex::Scanner& words, const QString& text, qsizetype from) {
    const auto found = words.next(from, [&](qsizetype at) {
        return LiteralScan::mayStartWord(text, at) &&
               LiteralScan::mayHold(text, at, "scratch that");
    });
    if (!found)
        return std::nullopt;
    qsizetype start = found->start;
    while (start > from && Trimming::isRegexSpace(text[start - 1]))
        --start;
    if (start > from && isOneOf(text[start - 1], u",.;"))
        --start;
    qsizetype end = found->end;
    if (end < text.size() && isOneOf(text[end], u",.!"))
        ++end;
    return Command{start, end};
}

// Every "[ \t]*\b<words>\b[,.;:]?\s*" replaced by `replacement`.
QString replaceCommand(const QString& text, const Regex& words, std::string_view literal,
                       const QString& replacement) {
    const auto found = words.matchesWhere(text, [&](qsizetype at) {
        return LiteralScan::mayStartWord(text, at) && LiteralScan::mayHold(text, at, literal);
    });
    if (found.empty())
        return text;
    QString result;
    qsizetype copied = 0;
    for (const auto& match : found) {
        qsizetype start = match.start;
        while (start > copied && isBlank(text[start - 1]))
            --start;
        qsizetype end = match.end;
        if (end < text.size() && isOneOf(text[end], u",.;:"))
            ++end;
        while (end < text.size() && Trimming::isRegexSpace(text[end]))
            ++end;
        result += QStringView(text).mid(copied, start - copied);
        result += replacement;
        copied = end;
    }
    result += QStringView(text).mid(copied);
    return result;
}

// The tidying after the fillers are gone, each an expression walked by hand in one sweep;
// a text with nothing to tidy is returned as it came, without a copy.

// ",\s*," by ",".
QString joinDoubledCommas(const QString& text) {
    QString result;
    qsizetype copied = 0;
    for (qsizetype i = text.indexOf(u','); i >= 0 && i < text.size();) {
        qsizetype next = i + 1;
        while (next < text.size() && Trimming::isRegexSpace(text[next]))
            ++next;
        if (next < text.size() && text[next] == u',') {
            result += QStringView(text).mid(copied, i + 1 - copied);
            copied = next + 1;
            i = text.indexOf(u',', next + 1);
        } else {
            i = text.indexOf(u',', next);
        }
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

// "[ \t]{2,}" by " ".
QString collapseBlankRuns(const QString& text) {
    QString result;
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!isBlank(text[i]) || !isBlank(text[i + 1]))
            continue;
        qsizetype end = i + 2;
        while (end < text.size() && isBlank(text[end]))
            ++end;
        result += QStringView(text).mid(copied, i - copied);
        result += u' ';
        copied = end;
        i = end - 1;
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

// "(?<!\s)\s++([,.!?;:])" by "$1": a whole run of white space before punctuation.
QString dropSpaceBeforePunctuation(const QString& text) {
    QString result;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!Trimming::isRegexSpace(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && Trimming::isRegexSpace(text[end]))
            ++end;
        if (end < text.size() && isOneOf(text[end], u",.!?;:")) {
            result += QStringView(text).mid(copied, i - copied);
            copied = end;
        }
        i = end;
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

// "^[,;:\s]+" by nothing.
QString dropLeadingPunctuation(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() &&
           (isOneOf(text[start], u",;:") || Trimming::isRegexSpace(text[start])))
        ++start;
    return start == 0 ? text : text.mid(start);
}

// "(\n)[ \t,]+" by "$1".
QString dropLineStartPunctuation(const QString& text) {
    QString result;
    qsizetype copied = 0;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0;) {
        qsizetype end = i + 1;
        while (end < text.size() && (isBlank(text[end]) || text[end] == u','))
            ++end;
        if (end > i + 1) {
            result += QStringView(text).mid(copied, i + 1 - copied);
            copied = end;
        }
        i = text.indexOf(u'\n', end);
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

// "scratch that", applied until none is left. The text is kept as a head that the commands
// cut back and the untouched rest of the input, so that the search for the next command
// starts where the rest begins instead of at the start of a rebuilt text.
QString applyScratchThat(const QString& text) {
    static const Regex words(u"\\bscratch that\\b"_s, Regex::caseInsensitive);
    Regex::Scanner scanner(words, text);
    QString head;
    qsizetype restStart = 0;
    qsizetype restEnd = text.size();
    while (const auto found = findScratchThat(scanner, text, restStart)) {
        const bool startsTheRest = found->start == restStart;
        const QChar first = text[found->start];
        if (startsTheRest && !head.isEmpty() && !isOneOf(first, u",.;")) {
            // The command follows the kept head with only white space between them: in the
            // joined text it reaches back over that white space (the joining blank included)
            // and over one ",", "." or ";" before it.
            while (!head.isEmpty() && Trimming::isRegexSpace(head.back()))
                head.chop(1);
            if (!head.isEmpty() && isOneOf(head.back(), u",.;"))
                head.chop(1);
        } else if (found->start > restStart) {
            if (!head.isEmpty())
                head += u' ';
            head += QStringView(text).mid(restStart, found->start - restStart);
        }
        dropLastSentence(head);
        restStart = found->end;
        restEnd = text.size();
        while (restStart < restEnd && isBlank(text[restStart]))
            ++restStart;
        while (restEnd > restStart && isBlank(text[restEnd - 1]))
            --restEnd;
    }
    const QStringView rest = QStringView(text).mid(restStart, restEnd - restStart);
    if (head.isEmpty())
        return rest.toString();
    if (!rest.isEmpty())
        head += u' ';
    head += rest;
    return head;
}

} // namespace

const QSet<QString>& stutterWords() {
    static const QSet<QString> words{
        u"the"_s, u"a"_s,   u"an"_s,   u"of"_s,  u"to"_s,   u"and"_s,  u"i"_s,
        u"it"_s,  u"for"_s, u"with"_s, u"we"_s,  u"you"_s,  u"my"_s,   u"this"_s,
        u"but"_s, u"at"_s,  u"from"_s, u"our"_s, u"your"_s, u"they"_s, u"are"_s,
        u"be"_s,  u"if"_s,  u"or"_s,   u"as"_s,  u"i'm"_s,  u"it's"_s, u"what"_s};
    return words;
}

QString applyVoiceCommands(const QString& text) {
    static const Regex newParagraph(u"\\bnew paragraph\\b"_s, Regex::caseInsensitive);
    static const Regex newLine(u"\\bnew line\\b"_s, Regex::caseInsensitive);
    QString result = applyScratchThat(text);
    result = replaceCommand(result, newParagraph, "new paragraph", u"\n\n"_s);
    result = replaceCommand(result, newLine, "new line", u"\n"_s);
    return Trimming::trimBlanks(result);
}

namespace {

bool isFillerLetter(char16_t c) {
    return c == u'u' || c == u'm' || c == u'h' || c == u'e' || c == u'r' || c == u'a';
}

} // namespace

QString removeFillers(const QString& text) {
    static const Regex fillerSound(
        u"(^|[\\s])(?:um+|uh+|erm+|uhm+|hmm+|mm+|ah+|er)[,.]?(?=\\s|$)"_s, Regex::caseInsensitive);
    // A filler is a word of these letters alone, standing at the start or after white space
    // and followed by the end, white space, "," or ".".
    const auto fillerMayStart = [&](qsizetype at) {
        qsizetype end = at;
        for (; end < text.size(); ++end) {
            const QChar c = text[end];
            if (!LiteralScan::isAscii(c))
                return LiteralScan::mayFoldToAscii(text, end) || end > at;
            if (!isFillerLetter(LiteralScan::asciiLower(c)))
                break;
        }
        return end > at && (end == text.size() || Trimming::isRegexSpace(text[end]) ||
                            text[end] == u',' || text[end] == u'.');
    };
    QString result = fillerSound.replacedWhere(text, u"$1", [&](qsizetype at) {
        return (at == 0 && fillerMayStart(0)) ||
               (at < text.size() && Trimming::isRegexSpace(text[at]) && fillerMayStart(at + 1));
    });
    result = joinDoubledCommas(result);
    result = collapseBlankRuns(result);
    result = dropSpaceBeforePunctuation(result);
    result = dropLeadingPunctuation(result);
    result = dropLineStartPunctuation(result);
    return Trimming::trimBlanks(result);
}

namespace {

bool standsAtSentenceStart(const QString& text, qsizetype position) {
    qsizetype i = position;
    while (i > 0 && isBlank(text[i - 1]))
        --i;
    return i == 0 || text[i - 1] == u'.' || text[i - 1] == u'!' || text[i - 1] == u'?' ||
           text[i - 1] == u'\n';
}

// "[A-Za-z']" without regard to case: the long s and the Kelvin sign fold into it.
bool isStutterLetter(QChar c) {
    const char16_t unit = c.unicode();
    const char16_t folded = unit | 0x20;
    return (folded >= u'a' && folded <= u'z') || unit == u'\'' || unit == 0x017F || unit == 0x212A;
}

// Whether "\b([A-Za-z']++) +\1\b" may match at `position`: a boundary may stand there, the
// run of letters is followed by blanks, and what follows them may begin the same word.
bool mayStutterAt(const QString& text, qsizetype position) {
    if (position >= text.size() || !isStutterLetter(text[position]))
        return false;
    const QChar first = text[position];
    if (position > 0 && isStutterLetter(text[position - 1]) && first != u'\'' &&
        text[position - 1] != u'\'')
        return false;
    qsizetype end = position + 1;
    while (end < text.size() && isStutterLetter(text[end]))
        ++end;
    if (end >= text.size() || text[end] != u' ')
        return false;
    const qsizetype length = end - position;
    while (end < text.size() && text[end] == u' ')
        ++end;
    for (qsizetype k = 0; k < length; ++k) {
        if (end + k >= text.size())
            return false;
        const QChar said = text[position + k];
        const QChar again = text[end + k];
        if (!LiteralScan::isAscii(said) || !LiteralScan::isAscii(again))
            return true;
        if (LiteralScan::asciiLower(said) != LiteralScan::asciiLower(again))
            return false;
    }
    return true;
}

// One pass: every stutter among the non-overlapping matches collapsed to its first word. The
// decisions depend only on the text before each match, which later matches do not change, so
// the text is rebuilt in one sweep.
bool collapseStutters(const Regex& repeat, QString& text) {
    QString result;
    qsizetype copied = 0;
    bool changed = false;
    for (const auto& match :
         repeat.matchesWhere(text, [&](qsizetype at) { return mayStutterAt(text, at); })) {
        const QString first = match.captured(1);
        if (!stutterWords().contains(first.toLower()))
            continue;
        const QString whole = match.captured(0);
        const QString again = whole.mid(whole.lastIndexOf(u' ') + 1);
        if (again != first && !standsAtSentenceStart(text, match.start))
            continue;
        result += QStringView(text).mid(copied, match.start - copied);
        result += first;
        copied = match.end;
        changed = true;
    }
    if (changed) {
        result += QStringView(text).mid(copied);
        text = result;
    }
    return changed;
}

} // namespace

QString removeStutters(const QString& text) {
    // "++": the word can only end where its run of letters ends, so giving letters back
    // never helps and only costs.
    static const Regex repeat(u"\\b([A-Za-z']++) +\\1\\b"_s, Regex::caseInsensitive);
    QString result = text;
    for (int pass = 0; pass < 3; ++pass)
        if (!collapseStutters(repeat, result))
            break;
    return result;
}

} // namespace TextProcessor

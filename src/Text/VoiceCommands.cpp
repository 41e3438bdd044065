#include "Text/VoiceCommands.h"

#include "Text/Regex.h"
#include "Text/Trimming.h"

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

bool isRegexSpace(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' ||
           c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

bool isOneOf(QChar c, QStringView set) {
    return set.contains(c);
}

// A command and the characters around it that go with it. The command words are searched for
// alone and their surroundings added by hand: an expression that starts with "\s*" or
// "[ \t]*" retries at every character of a long run of blanks.
struct Command {
    qsizetype start;
    qsizetype end;
};

// "[,.;]?\s*\bscratch that\b[,.!]?": the first command at or after `from`.
std::optional<Command> findScratchThat(const QString& text, qsizetype from) {
    static const Regex words(u"\\bscratch that\\b"_s, Regex::caseInsensitive);
    const auto found = words.match(text, from);
    if (!found)
        return std::nullopt;
    qsizetype start = found->start;
    while (start > from && isRegexSpace(text[start - 1]))
        --start;
    if (start > from && isOneOf(text[start - 1], u",.;"))
        --start;
    qsizetype end = found->end;
    if (end < text.size() && isOneOf(text[end], u",.!"))
        ++end;
    return Command{start, end};
}

// Every "[ \t]*\b<words>\b[,.;:]?\s*" replaced by `replacement`.
QString replaceCommand(const QString& text, const Regex& words, const QString& replacement) {
    const auto found = words.matches(text);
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
        while (end < text.size() && isRegexSpace(text[end]))
            ++end;
        result += QStringView(text).mid(copied, start - copied);
        result += replacement;
        copied = end;
    }
    result += QStringView(text).mid(copied);
    return result;
}

// "scratch that", applied until none is left. The text is kept as a head that the commands
// cut back and the untouched rest of the input, so that the search for the next command
// starts where the rest begins instead of at the start of a rebuilt text.
QString applyScratchThat(const QString& text) {
    QString head;
    qsizetype restStart = 0;
    qsizetype restEnd = text.size();
    while (const auto found = findScratchThat(text, restStart)) {
        const bool startsTheRest = found->start == restStart;
        const QChar first = text[found->start];
        if (startsTheRest && !head.isEmpty() && !isOneOf(first, u",.;")) {
            // The command follows the kept head with only white space between them: in the
            // joined text it reaches back over that white space (the joining blank included)
            // and over one ",", "." or ";" before it.
            while (!head.isEmpty() && isRegexSpace(head.back()))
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
    result = replaceCommand(result, newParagraph, u"\n\n"_s);
    result = replaceCommand(result, newLine, u"\n"_s);
    return Trimming::trimBlanks(result);
}

QString removeFillers(const QString& text) {
    static const Regex fillerSound(
        u"(^|[\\s])(?:um+|uh+|erm+|uhm+|hmm+|mm+|ah+|er)[,.]?(?=\\s|$)"_s, Regex::caseInsensitive);
    static const Regex doubledComma(u",\\s*,"_s, Regex::caseInsensitive);
    static const Regex blankRun(u"[ \\t]{2,}"_s, Regex::caseInsensitive);
    static const Regex spaceBeforePunctuation(u"(?<!\\s)\\s++([,.!?;:])"_s, Regex::caseInsensitive);
    static const Regex leadingPunctuation(u"^[,;:\\s]+"_s, Regex::caseInsensitive);
    static const Regex lineStartPunctuation(u"(\\n)[ \\t,]+"_s, Regex::caseInsensitive);
    QString result = fillerSound.replaced(text, u"$1"_s);
    result = doubledComma.replaced(result, u","_s);
    result = blankRun.replaced(result, u" "_s);
    result = spaceBeforePunctuation.replaced(result, u"$1"_s);
    result = leadingPunctuation.replaced(result, {});
    result = lineStartPunctuation.replaced(result, u"$1"_s);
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

// One pass: every stutter among the non-overlapping matches collapsed to its first word. The
// decisions depend only on the text before each match, which later matches do not change, so
// the text is rebuilt in one sweep.
bool collapseStutters(const Regex& repeat, QString& text) {
    QString result;
    qsizetype copied = 0;
    bool changed = false;
    for (const auto& match : repeat.matches(text)) {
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
    static const Regex repeat(u"\\b([A-Za-z']+) +\\1\\b"_s, Regex::caseInsensitive);
    QString result = text;
    for (int pass = 0; pass < 3; ++pass)
        if (!collapseStutters(repeat, result))
            break;
    return result;
}

} // namespace TextProcessor

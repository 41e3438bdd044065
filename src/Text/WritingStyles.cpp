/*
 * Reshapes dictated text by string rules: sentence capitals, closing marks, and the joint with the
 * text before the caret. One walker finds the sentence-start words and hands each to a callback,
 * so raising and lowering capitals share one idea of where a sentence starts. The formal pass
 * capitalizes first, then mends the lone pronoun, then closes line by line, asking the question
 * test which mark to use. Fitting to the caret judges the characters before it to settle the case
 * of the first word and a joining space. No state lasts between calls except constant tables built
 * on first use.
 */
#include "Text/WritingStyles.h"

#include "Runtime/LineBreaks.h"
#include "Runtime/Regex.h"
#include "Text/CodePoints.h"
#include "Text/LiteralScan.h"
#include "Text/Trimming.h"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <functional>

using namespace Qt::StringLiterals;

namespace TextProcessor {

namespace {

// One or two digits with a period, a dash or a bullet, and then white space: "12. milk" is an
// item, while "123. milk" and "3.5 litres" are not.
const Regex& listItemPattern() {
    static const Regex pattern(u"^\\s*(\\d{1,2}\\.|-|\u2022)\\s"_s);
    return pattern;
}

// The expression anchored at the line's start, asked only when the line's first character
// after white space can begin a list marker.
bool isListItemLine(const QString& line) {
    qsizetype first = 0;
    while (first < line.size() && Trimming::isRegexSpace(line[first]))
        ++first;
    if (first == line.size())
        return false;
    const QChar c = line[first];
    // A surrogate goes on to the expression because half a pair cannot tell whether the whole
    // character is a digit.
    if (!c.isDigit() && !c.isSurrogate() && c != u'-' && c != QChar(0x2022))
        return false;
    return Regex::Scanner(listItemPattern(), line).at(0).has_value();
}

bool isLetterNumberOrApostrophe(CodePoints::CodePoint c) {
    return QChar::isLetter(c.value) || QChar::isNumber(c.value) || c.value == u'\'' ||
           c.value == 0x2019;
}

// Whether a word starting at `position` starts a sentence: it stands at the start of the text,
// after ".", "!" or "?" and white space, or after a line break and optional white space. This
// is the expression "(^|[.!?]\s+|\n\s*)(\p{L}[\p{L}\p{N}'’]*)" walked by hand, which keeps
// long runs of white space linear.
bool startsSentence(const QString& text, qsizetype position) {
    if (position == 0)
        return true;
    qsizetype runStart = position;
    bool lineBreak = false;
    // Walks back over the white space before the word; one line feed anywhere in it is enough.
    // Blanks that reach the start of the text without a line feed do not count as a sentence
    // start.
    while (runStart > 0 && Trimming::isRegexSpace(text[runStart - 1])) {
        --runStart;
        lineBreak = lineBreak || text[runStart] == u'\n';
    }
    if (lineBreak)
        return true;
    return runStart < position && runStart > 0 &&
           (text[runStart - 1] == u'.' || text[runStart - 1] == u'!' || text[runStart - 1] == u'?');
}

// The text with every sentence-start word rewritten; what lies between them is copied.
QString mapSentenceStarts(const QString& text, const std::function<QString(QString)>& rewrite) {
    // Everything before `copied` is already in the result. It moves only when a word is rewritten,
    // so the text between words is appended in one piece.
    QString result;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const auto c = CodePoints::at(text, i);
        const bool wordStart = QChar::isLetter(c.value) &&
                               (i == 0 || Trimming::isRegexSpace(text[i - 1])) &&
                               startsSentence(text, i);
        if (!wordStart) {
            i += c.length;
            continue;
        }
        qsizetype end = i + c.length;
        while (end < text.size() && isLetterNumberOrApostrophe(CodePoints::at(text, end)))
            end += CodePoints::at(text, end).length;
        result += QStringView(text).mid(copied, i - copied);
        result += rewrite(text.mid(i, end - i));
        copied = i = end;
    }
    // A rewritten word always moves `copied` past 0, so 0 here means that no word was found.
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

using Runtime::isLineBreak;

bool isClosingMark(QStringView c) {
    static const QSet<QString> closingMarks{u"\""_s, u"'"_s, u"\u201D"_s, u"\u2019"_s,
                                            u")"_s,  u"]"_s, u"}"_s};
    return closingMarks.contains(c.toString());
}

// Marks after which no joining space is wanted: "and/" followed by "or" gives "and/or". The
// straight quotes are in the closing set too, since they look the same on both sides.
bool isOpeningMark(QStringView c) {
    static const QSet<QString> openingMarks{u"("_s, u"["_s,      u"{"_s,      u"\""_s,
                                            u"'"_s, u"\u201C"_s, u"\u2018"_s, u"/"_s};
    return openingMarks.contains(c.toString());
}

// Covers the Unicode punctuation categories only; symbols such as "+" and "$" belong to others and
// give false.
bool isPunctuation(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// Takes a whole user-perceived character, which may hold several code points, such as a carriage
// return with its line feed; all of them must be white space. An empty view gives false.
bool isWhitespace(QStringView character) {
    if (character.isEmpty())
        return false;
    bool all = true;
    CodePoints::forEach(character, [&](CodePoints::CodePoint c) {
        all = all && (QChar::isSpace(c.value) || isLineBreak(c.value));
    });
    return all;
}

// Tells acronyms and mixed-case names from ordinary capitalized words: "API" and "iPhone" give
// true, "Hello" gives false.
bool hasUpperAfterFirst(const QString& word) {
    if (word.isEmpty())
        return false;
    bool found = false;
    const auto first = CodePoints::at(word, 0);
    CodePoints::forEach(QStringView(word).mid(first.length),
                        [&](CodePoints::CodePoint c) { found = found || QChar::isUpper(c.value); });
    return found;
}

// The walker and the caret fitting compare single words, so "Neural Engine" is represented by
// "Neural".
QString firstPiece(const QString& written) {
    const auto pieces = written.split(u' ', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? written : pieces.first();
}

// Cuts by code point so that a surrogate pair is never split. The changed letter is a string
// because upper case can be longer: "ß" becomes "SS".
QString withFirstLetter(const QString& word, bool upper) {
    if (word.isEmpty())
        return word;
    const auto first = CodePoints::at(word, 0);
    const QString letter = word.left(first.length);
    return (upper ? letter.toUpper() : letter.toLower()) + word.mid(first.length);
}

// The part after the last closing mark. A text that still ends in its mark gives an empty string,
// which is why the caller takes the final period off first.
QString lastSentence(const QString& text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] == u'.' || text[i] == u'!' || text[i] == u'?')
            return Trimming::trimBlanks(text.mid(i + 1));
    return text;
}

bool endsInLetterOrDigit(const QString& line) {
    return !line.isEmpty() && QChar::isLetterOrNumber(CodePoints::before(line, line.size()).value);
}

QString fitLine(QString line, bool isLast) {
    line = Trimming::trimBlanks(line);
    // A short line such as "Dear Mr Smith," has three words and keeps its comma like a greeting. A
    // longer line loses it here and then gets a period or question mark below; the last line keeps
    // its comma at any length.
    if (line.endsWith(u',') && !isLast && line.split(u' ', Qt::SkipEmptyParts).size() > 3)
        line.chop(1);
    const bool isListItem = isListItemLine(line);
    // "can you come." becomes "can you come?". Two or more final dots are left alone, and so are
    // list items.
    if (line.endsWith(u'.') && !line.endsWith(u"..") && !isListItem) {
        const QString withoutPeriod = line.chopped(1);
        if (looksLikeQuestion(lastSentence(withoutPeriod)))
            return withoutPeriod + u'?';
    }
    if (endsInLetterOrDigit(line) && !isListItem)
        return line + (looksLikeQuestion(lastSentence(line)) ? u'?' : u'.');
    return line;
}

// The last (up to) eight user-perceived characters of a text, and whether eight were there.
QStringList lastCharacters(const QString& text, int count) {
    // Works backwards by grapheme, so an accented letter or an emoji counts once. Fewer than
    // `count` entries means that the text's start was reached, which the caller relies on.
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype end = text.size();
    while (characters.size() < count) {
        const qsizetype start = finder.toPreviousBoundary();
        if (start < 0)
            break;
        characters.prepend(text.mid(start, end - start));
        end = start;
    }
    return characters;
}

// Expects lower-case text. The abbreviation must not be the tail of a longer word: " vs." matches
// and "xvs." does not. One that begins the given text matches too, as nothing before it can be
// seen.
bool isAbbreviationEnd(const QString& taken) {
    static const QStringList abbreviations{u"e.g."_s,    u"i.e."_s, u"etc."_s, u"vs."_s,
                                           u"approx."_s, u"a.m."_s, u"p.m."_s};
    for (const auto& abbreviation : abbreviations) {
        if (!taken.endsWith(abbreviation))
            continue;
        const qsizetype start = taken.size() - abbreviation.size();
        return start == 0 || !QChar::isLetter(CodePoints::before(taken, start).value);
    }
    return false;
}

} // namespace

QString capitalizeSentenceStarts(const QString& text) {
    return mapSentenceStarts(text, [](const QString& word) { return withFirstLetter(word, true); });
}

QString formal(const QString& text) {
    // The lookahead limits what may follow the pronoun: "i'm" and "i think" are changed, "i-beam"
    // is not.
    static const Regex loneI(u"\\bi\\b(?=('m|'ll|'d|'ve|\\s|[,.!?]|$))"_s, Regex::caseInsensitive);
    const QString capitalized = capitalizeSentenceStarts(text);
    // The callback reads `capitalized`, the same string that is searched, so the positions agree.
    // Characters outside ASCII may pass because matching without case can fold some of them to an
    // ASCII letter.
    const QString withI = loneI.replacedWhere(capitalized, u"I", [&](qsizetype at) {
        if (at >= capitalized.size() || !LiteralScan::mayStartWord(capitalized, at))
            return false;
        const QChar c = capitalized[at];
        return c == u'i' || c == u'I' ||
               (!LiteralScan::isAscii(c) && LiteralScan::mayFoldToAscii(capitalized, at));
    });
    const QStringList lines = withI.split(u'\n');
    QStringList fitted;
    fitted.reserve(lines.size());
    // Splitting keeps empty lines and fitting returns them empty, so paragraph gaps survive the
    // join.
    for (qsizetype i = 0; i < lines.size(); ++i)
        fitted << fitLine(lines[i], i == lines.size() - 1);
    return fitted.join(u'\n');
}

QString casual(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (auto& line : lines)
        if (line.endsWith(u'.') && !line.endsWith(u".."))
            line.chop(1);
    return lines.join(u'\n');
}

QString lowercaseSentenceStarts(const QString& text, const std::vector<VocabEntry>& vocabulary) {
    QSet<QString> kept;
    for (const auto& entry : vocabulary)
        kept.insert(firstPiece(entry.written));
    return mapSentenceStarts(text, [&](const QString& word) {
        // The vocabulary test is exact in case. The test for later capitals keeps names that are
        // in no vocabulary.
        if (word == u"I" || word.startsWith(u"I'") || kept.contains(word) ||
            hasUpperAfterFirst(word))
            return word;
        return withFirstLetter(word, false);
    });
}

bool looksLikeQuestion(const QString& text) {
    static const QStringList leadIns{u"also, "_s, u"so, "_s,  u"and "_s, u"but "_s,   u"so "_s,
                                     u"also "_s,  u"hey, "_s, u"hey "_s, u"okay, "_s, u"ok, "_s};
    static const QStringList questionOpeners{
        u"can you"_s, u"could you"_s, u"would you"_s, u"will you"_s, u"do you"_s,    u"did you"_s,
        u"are you"_s, u"have you"_s,  u"can we"_s,    u"could we"_s, u"should we"_s, u"shall we"_s,
        u"do we"_s,   u"are we"_s,    u"is it"_s,     u"is there"_s, u"are there"_s, u"what"_s,
        u"why"_s,     u"how"_s,       u"when"_s,      u"where"_s,    u"who"_s,       u"which"_s,
        u"does"_s,    u"did"_s,       u"is this"_s,   u"was it"_s};
    QString lowered = text.toLower();
    // One pass in list order, so several lead-ins can go: "and also can you help" loses "and ",
    // then "also ", and is tested as "can you help". The order of the list therefore matters.
    for (const auto& leadIn : leadIns)
        if (lowered.startsWith(leadIn))
            lowered.remove(0, leadIn.size());
    for (const auto& opener : questionOpeners) {
        if (lowered == opener)
            return true;
        // The opener must end at a word boundary: "how, then" and "what's new" are questions,
        // "however" is not. The size test keeps the index inside the text.
        if (lowered.size() > opener.size() && lowered.startsWith(opener)) {
            const QChar next = lowered[opener.size()];
            if (next == u' ' || next == u',' || next == u'\'')
                return true;
        }
    }
    return false;
}

bool continuesSentence(const QString& recent) {
    constexpr int window = 8;
    QStringList characters = lastCharacters(recent, window);
    const bool windowFull = characters.size() == window;
    // Takes off blanks but stops at a line break, which is itself the answer below.
    while (!characters.isEmpty() && isWhitespace(characters.last()) &&
           !isLineBreak(CodePoints::at(characters.last(), 0).value))
        characters.removeLast();
    // Only blanks were seen. With a full window the sentence before them is out of sight and taken
    // as still open; otherwise the caret stands at the start of the text.
    if (characters.isEmpty())
        return windowFull;
    if (isLineBreak(CodePoints::at(characters.last(), 0).value))
        return false;
    // Looks behind quotes and brackets for the mark that counts: after "(He left.)" the period
    // decides.
    while (!characters.isEmpty() && isClosingMark(characters.last()))
        characters.removeLast();
    if (characters.isEmpty())
        return true;
    const QString c = characters.last();
    if (c != u"." && c != u"?" && c != u"!")
        return true;
    if (c != u".")
        return false;
    // A period ends the sentence unless it belongs to an abbreviation, so after "e.g. " the
    // sentence goes on. The longest abbreviation has seven characters and fits the window with one
    // blank after it.
    return isAbbreviationEnd(characters.join(QString()).toLower());
}

QString fitToCursor(const QString& text, const InsertionContext& context, WritingStyle style,
                    const std::vector<VocabEntry>& vocabulary) {
    if (text.isEmpty())
        return text;
    // Nothing tells whether the unread text ends a sentence, so the case stays the style's.
    if (!context.known && context.followsUnreadText) {
        const char32_t first = CodePoints::at(text, 0).value;
        return QChar::isSpace(first) || isLineBreak(first) || isPunctuation(first) ? text
                                                                                   : u' ' + text;
    }
    if (!context.known || !context.previousCharacter || context.previousCharacter->isEmpty())
        return text;
    const QString& previous = *context.previousCharacter;
    const char32_t p = CodePoints::at(previous, 0).value;
    const bool previousIsWhitespace = isWhitespace(previous);
    bool continues;
    // After white space the earlier text must decide, and when there is none to read the sentence
    // counts as going on. Otherwise the character right before the caret decides: after "o" or ","
    // the sentence continues, after "." it does not.
    if (previousIsWhitespace)
        continues =
            !isLineBreak(p) && (context.recent.isEmpty() || continuesSentence(context.recent));
    else
        continues = QChar::isLetterOrNumber(p) || p == u',' || p == u';' || p == u':';

    QString result = text;
    const char32_t first = CodePoints::at(text, 0).value;
    // Verbatim text keeps its case but still gets the joining space below.
    if (continues && style != WritingStyle::verbatim && QChar::isUpper(first)) {
        qsizetype end = 0;
        while (end < text.size()) {
            const auto c = CodePoints::at(text, end);
            if (c.value != u'\'' && (QChar::isSpace(c.value) || isPunctuation(c.value)))
                break;
            end += c.length;
        }
        const QString firstWord = text.left(end);
        bool isVocabularyWord = false;
        for (const auto& entry : vocabulary)
            isVocabularyWord = isVocabularyWord ||
                               (!entry.written.isEmpty() && firstPiece(entry.written) == firstWord);
        if (firstWord != u"I" && !firstWord.startsWith(u"I'") && !isVocabularyWord &&
            !hasUpperAfterFirst(firstWord))
            result = withFirstLetter(text, false);
    }
    // After "hello", the text "World" gives " world", while ", world" is joined without a space.
    if (previousIsWhitespace || isOpeningMark(previous) || isPunctuation(first))
        return result;
    return u' ' + result;
}

} // namespace TextProcessor

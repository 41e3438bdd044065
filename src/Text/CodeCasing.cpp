#include "Text/CodeCasing.h"

#include "Runtime/Regex.h"
#include "Text/LiteralScan.h"

#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace TextProcessor {

namespace {

constexpr int maxIdentifierWords = 4;

const QSet<QString>& stopWords() {
    static const QSet<QString> words{
        u"please"_s, u"and"_s,     u"then"_s,    u"to"_s,    u"in"_s,      u"with"_s,  u"for"_s,
        u"from"_s,   u"on"_s,      u"at"_s,      u"into"_s,  u"instead"_s, u"so"_s,    u"but"_s,
        u"or"_s,     u"as"_s,      u"is"_s,      u"the"_s,   u"a"_s,       u"an"_s,    u"should"_s,
        u"would"_s,  u"could"_s,   u"will"_s,    u"can"_s,   u"must"_s,    u"might"_s, u"are"_s,
        u"was"_s,    u"were"_s,    u"has"_s,     u"have"_s,  u"had"_s,     u"does"_s,  u"do"_s,
        u"equals"_s, u"becomes"_s, u"returns"_s, u"which"_s, u"that"_s,    u"when"_s,  u"if"_s};
    return words;
}

QString capitalized(const QString& word) {
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

QString identifier(const QStringList& words, const QString& kind) {
    if (kind == u"camel" || kind == u"pascal") {
        QString joined;
        for (qsizetype i = 0; i < words.size(); ++i)
            joined += (i == 0 && kind == u"camel") ? words[i] : capitalized(words[i]);
        return joined;
    }
    if (kind == u"kebab")
        return words.join(u'-');
    if (kind == u"snake")
        return words.join(u'_');
    return words.join(u'_').toUpper(); // constant, screaming snake
}

struct TakenWords {
    QStringList words;
    qsizetype end = 0; // just after the last piece taken
};

// The characters of "[A-Za-z0-9' ]" matched without regard to case, which takes in the two
// signs that fold to an ASCII letter: the long s and the Kelvin sign.
bool isWordRunCharacter(QChar c) {
    const char16_t unit = c.unicode();
    return (unit < 128 && (c.isLetterOrNumber() || unit == u'\'' || unit == u' ')) ||
           unit == 0x017F || unit == 0x212A;
}

// The words of a casing command: up to four, ending at a stop word (the first is always
// taken), lower-cased and without apostrophes. The run of word characters they come from is
// read only as far as the words go, never to its end: a long run would otherwise be read
// again by every command within it.
TakenWords takeWords(const QString& text, qsizetype runStart) {
    TakenWords taken;
    qsizetype i = runStart;
    while (i < text.size() && isWordRunCharacter(text[i])) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isWordRunCharacter(text[end]) && text[end] != u' ')
            ++end;
        const QString piece = text.mid(i, end - i).toLower();
        if (!taken.words.isEmpty() &&
            (taken.words.size() == maxIdentifierWords || stopWords().contains(piece)))
            break;
        taken.words << QString(piece).remove(u'\'');
        taken.end = end;
        i = end;
    }
    return taken;
}

QString joinCodeTokens(const QString& text, ProtectedSpans& protectedSpans) {
    static const Regex joined(
        u"\\b([A-Za-z0-9_]+)((?:\\s+(?:dot|underscore)\\s+[A-Za-z0-9_]+)+)\\b"_s,
        Regex::caseInsensitive);
    static const Regex dot(u"\\s+dot\\s+"_s, Regex::caseInsensitive);
    static const Regex underscore(u"\\s+underscore\\s+"_s, Regex::caseInsensitive);
    static const LiteralScan::Words joiners{"dot", "underscore"};
    if (!joiners.mayOccurAsWordIn(text))
        return text;
    const auto found = joined.matchesWhere(text, [&](qsizetype at) {
        return at < text.size() && LiteralScan::mayStartWord(text, at) &&
               (LiteralScan::isAsciiWordCharacter(text[at]) ||
                (!LiteralScan::isAscii(text[at]) && LiteralScan::mayFoldToAscii(text, at)));
    });
    if (found.empty())
        return text;
    // The spans are added from the last match to the first, as the placeholders' numbers
    // tell; the text itself is rebuilt in one sweep.
    std::vector<QString> placeholders(found.size());
    for (size_t k = found.size(); k-- > 0;) {
        const QString token =
            underscore.replaced(dot.replaced(found[k].captured(0), u"."_s), u"_"_s);
        placeholders[k] = placeholder(token, protectedSpans);
    }
    QString result;
    qsizetype copied = 0;
    for (size_t k = 0; k < found.size(); ++k) {
        result += QStringView(text).mid(copied, found[k].start - copied);
        result += placeholders[k];
        copied = found[k].end;
    }
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace

QString applyCodeCasing(const QString& text, bool codeContext, ProtectedSpans& protectedSpans) {
    // The words after the command are read by hand from where it ends: as "([A-Za-z0-9' ]+)"
    // they would take in the whole run of words at every command.
    static const Regex command(
        u"\\b(camel|snake|kebab|pascal|constant|screaming snake)\\s+case\\b[,:]?\\s+"
        u"(?=[A-Za-z0-9' ])"_s,
        Regex::caseInsensitive);
    static const LiteralScan::Words commands{"camel",  "snake",    "kebab",
                                             "pascal", "constant", "screaming"};
    Regex::Scanner scanner(command, text);
    const auto mayStart = [&](qsizetype at) {
        return at < text.size() && LiteralScan::mayStartWord(text, at) &&
               commands.mayStartAt(text, at);
    };
    QString result;
    qsizetype cursor = 0;
    while (const auto found = scanner.next(cursor, mayStart)) {
        const auto taken = takeWords(text, found->end);
        if (taken.words.isEmpty())
            break;
        result += QStringView(text).mid(cursor, found->start - cursor);
        result +=
            placeholder(identifier(taken.words, found->captured(1).toLower()), protectedSpans);
        cursor = taken.end;
    }
    result += QStringView(text).mid(cursor);
    return codeContext ? joinCodeTokens(result, protectedSpans) : result;
}

} // namespace TextProcessor

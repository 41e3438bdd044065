/*
 * Splits a text into units, which are sentences or the comma parts of long ones, and packs them in
 * order into chunks. Once a chunk is large enough, `chunks` asks `canCut` whether the gap before
 * the next unit is a good place to stop, and that test loosens as the chunk grows.
 */
#include "Text/PolishChunks.h"

#include "Runtime/Regex.h"
#include "Text/WordCompare.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace Polisher {

namespace {

constexpr int longSentence = 100; // a sentence longer than this is cut at its commas
constexpr int cutConsidered = 44; // no cut until a chunk holds more than this
constexpr int cutAlways = 89;     // past this, any cut but before a correction will do
constexpr int tinyTail = 14;      // a last chunk this short joins the one before

qsizetype wordCount(const QString& text) {
    return Polisher::wordList(text).size();
}

// The lookbehinds leave the punctuation on the piece before the gap and use up only the white
// space, so "3.5" stays whole.
QStringList chunkUnits(const QString& text) {
    static const Regex sentenceEnd(uR"((?<=[.!?])\s+(?=\S))");
    static const Regex afterComma(uR"((?<=,)\s+(?=\S))");
    QStringList units;
    for (const QString& piece : sentenceEnd.split(text)) {
        const QString sentence = piece.trimmed();
        if (sentence.isEmpty())
            continue;
        if (wordCount(sentence) <= longSentence) {
            units << sentence;
            continue;
        }
        for (const QString& part : afterComma.split(sentence))
            if (!part.isEmpty())
                units << part;
    }
    return units;
}

bool carriesOn(const QString& word) {
    static const QSet<QString> starts{"and",  "but",   "so",    "because", "or",
                                      "then", "which", "cause", "since"};
    return starts.contains(word);
}

// The cut would fall between `after` and `before`. Until the chunk is long, both sides need at
// least four words and the second may not open with a joining word.
bool canCut(const QString& after, const QString& before, bool longAlready) {
    const QStringList next = Polisher::wordList(before);
    if (next.isEmpty() || Polisher::startsCorrection(next))
        return false;
    if (longAlready)
        return true;
    if (wordCount(after) < 4)
        return false;
    return next.size() > 3 && !carriesOn(next.first());
}

} // namespace

QStringList chunks(const QString& text) {
    const QStringList units = chunkUnits(text);
    QStringList closed;
    QStringList current;
    qsizetype count = 0;
    auto close = [&] {
        closed << current.join(u' ');
        current.clear();
        count = 0;
    };
    for (qsizetype i = 0; i < units.size(); ++i) {
        const qsizetype words = wordCount(units[i]);
        // A 40-word chunk is too small to be weighed for a cut below, so a 90-word unit after it
        // is caught here: 130 is over 120.
        if (!current.isEmpty() && count + words > chunkWordLimit)
            close();
        current << units[i];
        count += words;
        if (i + 1 < units.size() && count > cutConsidered) {
            const qsizetype next = wordCount(units[i + 1]);
            if (count + next > chunkWordLimit || canCut(units[i], units[i + 1], count > cutAlways))
                close();
        }
    }
    if (!current.isEmpty()) {
        // A tail of 10 words joins a last chunk of 110 words but stays apart from one of 111.
        if (count <= tinyTail && !closed.isEmpty() &&
            wordCount(closed.last()) + count <= chunkWordLimit)
            closed.last() += u' ' + current.join(u' ');
        else
            close();
    }
    return closed;
}

} // namespace Polisher

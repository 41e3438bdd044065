/*
 * Judges one dictated sentence by comparing words, and reports what is wrong as lines of text. The
 * clean-up is judged in `check`, which builds a `Judgement`: that reduces the heard and the typed
 * text to ordered word lists and to sets, and its steps append to one shared list of problems. The
 * recognition is judged apart, by comparing what was said with what was heard: `lostEnd` looks at
 * the last words, `misheard` counts the missing ones. Nothing outlives a call but constant tables
 * and patterns.
 */
#include "Tools/QualityJudge.h"

#include "Runtime/Regex.h"
#include "Text/EditDistance.h"
#include "Text/PolishGuards.h"
#include "Text/SpokenNumbers.h"
#include "Text/VoiceCommands.h"
#include "Text/WordCompare.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace QualityCheck {

namespace {

const QList<std::pair<QString, QString>>& numberDigits() {
    static const QList<std::pair<QString, QString>> table{
        {"one", "1"},     {"two", "2"},     {"three", "3"},    {"four", "4"},    {"five", "5"},
        {"six", "6"},     {"seven", "7"},   {"eight", "8"},    {"nine", "9"},    {"ten", "10"},
        {"eleven", "11"}, {"twelve", "12"}, {"fifteen", "15"}, {"twenty", "20"}, {"thirty", "30"},
        {"forty", "40"},  {"fifty", "50"},  {"hundred", "100"}};
    return table;
}

// The plain and comparable words of a text, and the number words whose digits are among them.
QSet<QString> wordSet(const QString& text, const QStringList& comparable) {
    QSet<QString> words(comparable.begin(), comparable.end());
    for (const QString& word : Polisher::wordList(text))
        words.insert(word);
    // Works one way only: a typed "5" also puts "five" in the set, so a case that keeps "five"
    // passes, but a typed "five" doesn't add "5". It runs last, so digits from either source
    // count.
    for (const auto& [word, digits] : numberDigits())
        if (words.contains(digits))
            words.insert(word);
    return words;
}

// A list shorter than `count` comes back whole: 2 words asked for 6 start at max(0, -4) = 0.
QStringList lastWords(const QStringList& words, qsizetype count) {
    return words.mid(std::max<qsizetype>(0, words.size() - count));
}

QStringList withoutFillers(QStringList words) {
    words.removeIf([](const QString& word) { return Polisher::fillers().contains(word); });
    return words;
}

QString quoted(const QString& text) {
    return '"' + text + '"';
}

// Step by step, each appending what it finds.
struct Judgement {
    const Case& c;
    const QString& heard;
    const QString& typed;
    // Declared before the sets because members are initialised in the order of declaration, and
    // the sets are built from these lists. The lists keep order and repeats; the sets only answer
    // whether a word is there.
    QStringList H, T;
    QSet<QString> SH, ST;
    QStringList problems;

    Judgement(const Case& c, const QString& heard, const QString& typed)
        : c(c), heard(heard), typed(typed), H(Polisher::comparable(heard)),
          T(Polisher::comparable(typed)), SH(wordSet(heard, H)), ST(wordSet(typed, T)) {}

    void theEnd() {
        if (!Polisher::keepsTheEnd(H, T))
            problems << "the end of what was said is missing";
        if (!Polisher::keepsEverySentence(heard, T))
            problems << "a whole sentence is missing";
    }

    // The last two words that count, with fillers and taken-back words left out, must appear in
    // this order among the last six typed words. Six leaves room for a few words added or moved at
    // the end. When nothing was heard, there is nothing to look for and no problem.
    void theLastWords() {
        const QStringList last = lastWords(withoutFillers(Polisher::withoutTakenBack(H)), 2);
        QStringList tail = lastWords(T, 6);
        for (const QString& word : last) {
            const qsizetype at = tail.indexOf(word);
            if (at < 0) {
                problems << "doesn't end with what was said last (" + last.join(' ') + ")";
                return;
            }
            // The next word is sought only after this one, so swapped words fail, and a word said
            // twice must be typed twice.
            tail = tail.mid(at + 1);
        }
    }

    void keptAndDropped() {
        // A word counts as lost only if it was heard: one the speech model missed is no fault of
        // the clean-up.
        for (const QString& k : c.keep.value_or(QStringList()))
            if (!ST.contains(k.toLower()) && SH.contains(k.toLower()))
                problems << "lost " + quoted(k);
        for (const QString& d : c.drop.value_or(QStringList()))
            if (ST.contains(d.toLower()))
                problems << "still has " + quoted(d) + ", which was corrected";
    }

    // `list` has three states: unset judges nothing, true demands a list and false forbids one.
    void listShape() {
        if (!c.list)
            return;
        // A blank must follow the marker, so "1. milk" and "- milk" are list lines but "1.5
        // litres" and "-5 degrees" are not. At most two digits keep a line starting with a year,
        // "2024. ", from counting.
        static const Regex listLine(uR"(^\s*(\d{1,2}\.|-|•)\s)");
        const QStringList lines = typed.split('\n', Qt::SkipEmptyParts);
        const auto listLines = std::count_if(lines.begin(), lines.end(), [](const QString& line) {
            return listLine.contains(line);
        });
        // One marked line alone may be a dash or a number in plain prose, so a list takes two.
        const bool isList = listLines >= 2;
        if (*c.list && !isList)
            problems << "should be a list";
        else if (!*c.list && isList)
            problems << "made a list it shouldn't";
    }

    void doubledWords() {
        QStringList doubled;
        // Only neighbours from `stutterWords` count, since other words may be doubled on purpose.
        // A word typed three times in a row gives two entries.
        for (qsizetype i = 0; i + 1 < T.size(); ++i)
            if (T[i] == T[i + 1] && TextProcessor::stutterWords().contains(T[i]))
                doubled << T[i];
        if (!doubled.isEmpty())
            problems << "a word typed twice in a row: " + doubled.mid(0, 3).join(", ");
    }

    // The words go into the pattern literally, so "c++ code" or "e.g. tomorrow" is judged as
    // written. The edges are word boundaries where the phrase has a letter there.
    void unbrokenPhrases() {
        const QString t = typed.toLower();
        for (const QString& phrase : c.noBreak.value_or(QStringList())) {
            const QStringList words = phrase.toLower().split(' ', Qt::SkipEmptyParts);
            // Only phrases of two words are judged. If either word is nowhere in the text, the
            // phrase wasn't split but lost or changed, which is for other steps to report.
            if (words.size() != 2 || !t.contains(words[0]) || !t.contains(words[1]))
                continue;
            // Any run of blanks, a line break included, may stand between the words, but
            // punctuation may not: "call  back" passes and "call. Back" is a split.
            const Regex together(QStringLiteral(R"((?<!\w))") + Regex::escaped(words[0]) +
                                 QStringLiteral(R"(\s+)") + Regex::escaped(words[1]) +
                                 QStringLiteral(R"((?!\w))"));
            if (!together.contains(t))
                problems << quoted(phrase) +
                                " was split by a pause: the sentence should stay whole";
        }
    }

    void ending() {
        if (c.ends && !typed.trimmed().endsWith(*c.ends))
            problems << "should end with " + *c.ends;
    }

    // With audio the allowance grows with the heard words, otherwise with the typed ones. The two
    // rules meet where they change over: 18 heard words allow 18 / 6 = 3 extras, as shorter ones
    // do, and 10 typed words allow 10 / 5 = 2, again as shorter ones do. The division drops the
    // remainder, so 23 heard words still allow 3.
    void extraWords(bool audio) {
        const QSet<QString> said(H.begin(), H.end());
        QStringList extra;
        // Each occurrence counts, so one unsaid word typed three times is three extras. A said
        // word typed too often is none.
        for (const QString& word : T)
            if (!said.contains(word) && word != "please" && word != "thanks" && word != "#")
                extra << word;
        const auto n = extra.size();
        const auto t = T.size(), h = H.size();
        const bool tooMany =
            audio ? (h >= 18 ? n > h / 6 : n >= 4) : (t >= 10 ? n > t / 5 : n >= 3);
        if (tooMany)
            problems << QString::number(n) +
                            " words that weren't said: " + extra.mid(0, 6).join(", ");
    }

    static QString valueList(const QStringList& numbers) {
        QStringList shown;
        // "%g" shows "5.0" as 5 and keeps six significant digits, so a long number appears
        // rounded. This affects the message only, not the comparison.
        for (const QString& number : numbers)
            shown << quoted(QString::asprintf("%g", number.toDouble()));
        return '[' + shown.join(", ") + ']';
    }

    void numbers() {
        if (Polisher::numbersMatch(heard, typed, Polisher::correctsANumber(H)))
            return;
        problems << "a number changed: said " + valueList(Polisher::numberValues(heard)) +
                        ", typed " + valueList(Polisher::numberValues(typed));
    }
};

// Splits at grapheme boundaries, so a letter with a combining accent is one character for the
// lengths and the edit distance in `nearly`.
QStringList characters(const QString& word) {
    QStringList found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        found << word.mid(start, finder.position() - start);
        start = finder.position();
    }
    return found;
}

// The length of the longest run of words found in both lists in the same order, gaps allowed:
// "send it to bob" and "send it bob" share 3. One row of the table is enough, as each word needs
// only the row before it. The extra first column stays 0, which also makes an empty `r` give 0.
qsizetype commonSubsequence(const QStringList& s, const QStringList& r) {
    std::vector<qsizetype> row(std::size_t(r.size()) + 1, 0);
    for (const QString& word : s) {
        qsizetype diagonal = 0;
        for (qsizetype j = 1; j <= r.size(); ++j) {
            // Still the value of the previous word's row; it must be read before it is
            // overwritten, as it is the next column's diagonal.
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)] =
                word == r[j - 1] ? diagonal + 1 : std::max(above, row[std::size_t(j) - 1]);
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

// No step relies on another's findings, so one fault may show up in several lines. The order of
// the calls is the order of the problems.
QStringList check(const Case& c, const QString& heard, const QString& typed, bool audio) {
    Judgement judgement(c, heard, typed);
    judgement.theEnd();
    judgement.theLastWords();
    judgement.keptAndDropped();
    judgement.listShape();
    judgement.doubledWords();
    judgement.unbrokenPhrases();
    judgement.ending();
    judgement.extraWords(audio);
    judgement.numbers();
    return judgement.problems;
}

std::optional<QString> lostEnd(const QString& said, const QString& heard) {
    const QStringList spoken =
        lastWords(withoutFillers(Polisher::withoutTakenBack(Polisher::comparable(said))), 2);
    // Wider than the two words sought, because the heard text keeps its fillers here and may hold
    // extra words.
    QStringList recognised = lastWords(Polisher::comparable(heard), 8);
    for (const QString& word : spoken) {
        const auto at = std::find_if(recognised.begin(), recognised.end(), [&](const QString& r) {
            return r == word || nearly(r, word);
        });
        if (at == recognised.end())
            return "the speech model lost the end (" + spoken.join(' ') + ")";
        recognised = recognised.mid(at - recognised.begin() + 1);
    }
    return std::nullopt;
}

// Words must match exactly here, without the tolerance of `nearly`. A word heard wrongly counts
// once, words heard in the wrong order count too, and extra heard words count nothing.
int misheard(const QString& said, const QString& heard) {
    const QStringList spoken = withoutFillers(Polisher::comparable(said));
    const QStringList recognised = withoutFillers(Polisher::comparable(heard));
    return int(spoken.size() - commonSubsequence(spoken, recognised));
}

bool nearly(const QString& a, const QString& b) {
    const QStringList first = characters(a), second = characters(b);
    // Two short words can be different words and still be two edits apart, like "cat" and "car".
    // Lengths more than two apart already need more than two edits, so the distance needn't be
    // computed.
    if (first.size() < 4 || second.size() < 4 || std::abs(first.size() - second.size()) > 2)
        return false;
    return TextProcessor::editDistance(first, second) <= 2;
}

} // namespace QualityCheck

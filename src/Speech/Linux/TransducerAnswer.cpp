#include "Speech/Linux/TransducerAnswer.h"

#include "Runtime/Regex.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace Speech::Linux::TransducerAnswer {

namespace {

constexpr double sampleRate = 16000;
// Sentencepiece's mark of a word's first piece.
constexpr char32_t wordPieceMark = 0x2581;
// Fast speech is four words a second, of five or six characters each: twice that, with a few
// words more for the shortest clips, is more than anyone says.
constexpr double wordsPerSecond = 8;
constexpr double charactersPerWord = 6;
constexpr int fewWords = 4;
// People say a word, or a few, again and again ("no, no, no", "bye bye, bye bye"), a few times
// over; a phrase of up to three words said four times or more in a row, eight words or more in
// all, is a model stuck on it.
constexpr qsizetype longestRepeatedPhrase = 3;
constexpr qsizetype fewestRepeats = 4;
constexpr qsizetype fewestRepeatedWords = 8;
// A longer phrase is said twice now and then ("are you there, are you there"), but a model stuck
// in a loop says one phrase, of whatever length, over and over to the end of the speech: three
// times or more back to back, twelve words or more, up to the answer's last word.
constexpr qsizetype fewestLoops = 3;
constexpr qsizetype fewestLoopedWords = 12;

bool allFinite(const QJsonArray& values) {
    return std::all_of(values.begin(), values.end(), [](const QJsonValue& value) {
        return value.isDouble() && std::isfinite(value.toDouble());
    });
}

// The tokens that are marks of the vocabulary's own ("<unk>", "<blk>", "<|endoftext|>"), not
// pieces of words.
QStringList marksIn(const QJsonArray& tokens) {
    // The ASCII blanks alone, as the library writes them.
    static const Regex mark(u"^<[^<> \\t\\n\\v\\f\\r]+>\\z");
    QStringList marks;
    for (const auto& token : tokens) {
        const QString piece = token.toString().remove(QChar(wordPieceMark)).trimmed();
        if (mark.contains(piece))
            marks << piece;
    }
    return marks;
}

// A word as it is said: its letters and digits, in lower case ("Hello," and "hello" are one).
QString said(const QString& word) {
    QString kept;
    for (const QChar character : word)
        if (character.isLetterOrNumber())
            kept += character.toLower();
    return kept;
}

// A phrase said again and again without a break, and how many times.
struct Repeat {
    QStringList phrase;
    int times = 0;
};

// The first stretch of `words` that is one phrase of at most `longestRepeatedPhrase` words said
// `fewestRepeats` times or more in a row, and `fewestRepeatedWords` words or more in all.
std::optional<Repeat> repetitionIn(const QStringList& words) {
    for (qsizetype length = 1; length <= longestRepeatedPhrase; ++length) {
        qsizetype run = 0; // the words so far that repeat the phrase just before them
        for (qsizetype i = length; i <= words.size(); ++i) {
            if (i < words.size() && words[i] == words[i - length]) {
                ++run;
                continue;
            }
            const qsizetype times = (run + length) / length;
            if (times >= fewestRepeats && times * length >= fewestRepeatedWords)
                return Repeat{words.mid(i - run - length, length), int(times)};
            run = 0;
        }
    }
    return std::nullopt;
}

// The shortest phrase that the end of `words` says `fewestLoops` times or more back to back,
// `fewestLoopedWords` words or more in its whole sayings, its last saying perhaps cut short.
std::optional<Repeat> loopAtTheEnd(const QStringList& words) {
    const qsizetype count = words.size();
    for (qsizetype length = 1; length * fewestLoops <= count; ++length) {
        qsizetype run = 0; // the words at the end that repeat the phrase just before them
        while (run < count - length && words[count - 1 - run] == words[count - 1 - run - length])
            ++run;
        const qsizetype times = (run + length) / length;
        if (times >= fewestLoops && times * length >= fewestLoopedWords)
            return Repeat{words.mid(count - run - length, length), int(times)};
    }
    return std::nullopt;
}

} // namespace

QString asText(const QString& pieces) {
    QString text;
    text.reserve(pieces.size());
    int marks = 0; // in a row, on the letter before them
    for (const uint code : pieces.toUcs4()) {
        const auto c = char32_t(code);
        if (c == wordPieceMark) {
            marks = 0;
            if (!text.endsWith(u' '))
                text += u' ';
            continue;
        }
        marks = QChar::isMark(c) ? marks + 1 : 0;
        if (marks <= mostMarks)
            text += QStringView(QChar::fromUcs4(c));
    }
    return text;
}

QString textOf(const QJsonObject& answer) {
    return asText(answer.value("text").toString()).trimmed();
}

int mostWords(double seconds) {
    return fewWords + int(std::ceil(wordsPerSecond * seconds));
}

int mostCharacters(double seconds) {
    return int(charactersPerWord * mostWords(seconds));
}

std::optional<Refusal> fault(const QJsonObject& answer, std::size_t samples) {
    const double seconds = double(samples) / sampleRate;
    const QString over = " over " + QString::number(seconds, 'f', 1) + " s of speech ";
    const auto meaningless = [&](const QString& what) {
        return Refusal{RefusalKind::meaningless, "its " + what + over + "are not finite numbers"};
    };
    if (!allFinite(answer.value("ys_log_probs").toArray()))
        return meaningless("scores");
    if (!allFinite(answer.value("timestamps").toArray()) ||
        !allFinite(answer.value("durations").toArray()))
        return meaningless("word times");
    const QString holds = "its answer" + over + "holds ";
    if (const auto marks = marksIn(answer.value("tokens").toArray()); !marks.isEmpty())
        return Refusal{RefusalKind::unknownMarks, holds + QString::number(marks.size()) +
                                                      " marks of unknown words (" + marks.first() +
                                                      ")"};
    static const Regex blanks(u"[ \\t\\n\\v\\f\\r]+");
    QStringList words = blanks.split(textOf(answer));
    words.removeAll(QString());
    const auto overlong = [&](const QString& what) {
        return Refusal{RefusalKind::overlong, holds + what};
    };
    if (words.size() > mostWords(seconds))
        return overlong(QString::number(words.size()) + " words, more than the speech can carry");
    qsizetype characters = 0, longest = 0;
    for (const auto& word : words) {
        characters += word.size();
        longest = std::max(longest, word.size());
    }
    if (longest > longestWord)
        return overlong("a word of " + QString::number(longest) + " characters");
    if (characters > mostCharacters(seconds))
        return overlong(QString::number(characters) +
                        " characters of words, more than the speech can carry");
    QStringList spoken;
    for (const auto& word : words)
        if (const QString kept = said(word); !kept.isEmpty())
            spoken << kept;
    auto repeat = repetitionIn(spoken);
    if (!repeat)
        repeat = loopAtTheEnd(spoken);
    if (repeat)
        return Refusal{RefusalKind::repeating, holds + "\"" + repeat->phrase.join(' ') + "\" " +
                                                   QString::number(repeat->times) +
                                                   " times in a row"};
    return std::nullopt;
}

} // namespace Speech::Linux::TransducerAnswer

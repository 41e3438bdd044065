#include "Text/Vocabulary.h"

#include "Platform/SpellChecker.h"
#include "Runtime/Regex.h"
#include "Text/CodePoints.h"
#include "Text/EditDistance.h"
#include "Text/LiteralScan.h"
#include "Text/ProtectedSpans.h"
#include "Text/Trimming.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace TextProcessor {

namespace {

bool isAlphanumeric(char32_t c) {
    return QChar::isLetterOrNumber(c) || CodePoints::isMark(c);
}

struct FuzzyTarget {
    QString written;
    std::u32string normal;
    qsizetype wordCount = 1;
};

// The spoken forms that may begin at a text position whose first character folds to one
// key, as one expression: the alternation of the whole list cut down to them, in its order.
struct SpokenBucket {
    std::unique_ptr<Regex> expression;
    std::vector<size_t> pairOfGroup; // each capture group's place in the whole alternation
    // The first words of its forms in lower case, when all are ASCII: the expression is tried
    // only where one of them may stand.
    std::vector<std::string> firstWords;
    bool firstWordsAscii = true;
};

// What one vocabulary asks of a text, built once per distinct vocabulary.
struct CompiledVocabulary {
    // The alternation of all spoken forms, longest first, split by the case keys of their
    // first characters: a position is tried only against the forms that can begin there,
    // not against every form of the vocabulary. Empty without spoken forms.
    std::unordered_map<char32_t, SpokenBucket> spokenBuckets;
    QStringList writtenOfPair; // the written form of each spoken form, in alternation order
    std::vector<FuzzyTarget> fuzzyTargets;
    // The fuzzy targets by the first character of their normal form, in list order.
    std::unordered_map<char32_t, std::vector<size_t>> targetsByFirst;
    // Every entry's written form: words that already spell one are never corrected to another.
    QSet<QString> writtenForms;
};

std::u32string codePoints(const QString& text) {
    std::u32string points;
    points.reserve(text.size());
    CodePoints::forEach(text, [&](CodePoints::CodePoint c) { points.push_back(c.value); });
    return points;
}

qsizetype characterCount(const QString& text) {
    qsizetype count = 0;
    CodePoints::forEach(text,
                        [&](CodePoints::CodePoint c) { count += !CodePoints::isMark(c.value); });
    return count;
}

// A spoken form as a pattern that accepts any run of blanks, hyphens, periods and commas,
// or nothing, between its words. Empty for a form without words.
QString fuzzySpaces(const QString& spoken) {
    QStringList pieces;
    for (const auto& piece : spoken.split(QChar(u' ')).join(u'-').split(u'-', Qt::SkipEmptyParts))
        pieces << Regex::escaped(piece);
    if (pieces.isEmpty())
        return {};
    return u"("_s + pieces.join(u"[\\s\\-.,]*"_s) + u")"_s;
}

// A spoken form's first word: what comes before its first blank or hyphen.
QString firstSpokenWord(const QString& spoken) {
    return spoken.split(QChar(u' ')).join(u'-').split(u'-', Qt::SkipEmptyParts).first();
}

bool isFuzzyTarget(const QString& written) {
    if (written.isEmpty())
        return false;
    const bool firstAlnum = QChar::isLetterOrNumber(CodePoints::at(written, 0).value);
    const bool lastAlnum =
        QChar::isLetterOrNumber(CodePoints::before(written, written.size()).value);
    return firstAlnum && lastAlnum && codePoints(normalize(written)).size() >= 3;
}

std::shared_ptr<const CompiledVocabulary> compile(const std::vector<VocabEntry>& entries) {
    struct Pair {
        QString spoken;
        QString written;
        qsizetype length;
    };
    std::vector<Pair> pairs;
    auto compiled = std::make_shared<CompiledVocabulary>();
    for (const auto& entry : entries) {
        if (!entry.written.isEmpty())
            for (const auto& spoken : entry.spokenForms())
                pairs.push_back({spoken, entry.written, characterCount(spoken)});
        if (!entry.written.isEmpty())
            compiled->writtenForms.insert(entry.written);
        if (isFuzzyTarget(entry.written))
            compiled->fuzzyTargets.push_back(
                {entry.written, codePoints(normalize(entry.written)),
                 std::max<qsizetype>(1, entry.written.split(u' ', Qt::SkipEmptyParts).size())});
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.length > b.length; });
    std::unordered_map<char32_t, QStringList> groupsByKey;
    for (const auto& pair : pairs) {
        const QString group = fuzzySpaces(pair.spoken);
        // A form of only blanks and hyphens would match the empty string everywhere.
        if (group.isEmpty())
            continue;
        const size_t place = size_t(compiled->writtenOfPair.size());
        compiled->writtenOfPair << pair.written;
        const QString firstWord = firstSpokenWord(pair.spoken);
        const bool ascii = std::all_of(firstWord.begin(), firstWord.end(),
                                       [](QChar c) { return LiteralScan::isAscii(c); });
        auto keys = Regex::caseKeys(CodePoints::at(firstWord, 0).value);
        for (size_t k = 0; k < keys.size(); ++k) {
            if (k > 0 && keys[k] == keys[0])
                continue;
            groupsByKey[keys[k]] << group;
            SpokenBucket& bucket = compiled->spokenBuckets[keys[k]];
            bucket.pairOfGroup.push_back(place);
            bucket.firstWordsAscii = bucket.firstWordsAscii && ascii;
            if (ascii)
                bucket.firstWords.push_back(firstWord.toLower().toStdString());
        }
    }
    for (auto& [key, groups] : groupsByKey) {
        auto expression = std::make_unique<Regex>(u"(?<![\\p{L}\\p{N}])(?:"_s + groups.join(u'|') +
                                                      u")(?![\\p{L}\\p{N}])"_s,
                                                  Regex::caseInsensitive);
        // Without every expression the spoken forms are not replaced at all, as when the one
        // alternation of them all could not be built.
        if (!expression->isValid()) {
            compiled->spokenBuckets.clear();
            break;
        }
        compiled->spokenBuckets[key].expression = std::move(expression);
    }
    for (size_t t = 0; t < compiled->fuzzyTargets.size(); ++t)
        compiled->targetsByFirst[compiled->fuzzyTargets[t].normal.front()].push_back(t);
    return compiled;
}

// Vocabularies change rarely; the compiled form of the recent ones is kept.
std::shared_ptr<const CompiledVocabulary>
compiledVocabulary(const std::vector<VocabEntry>& entries) {
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<const CompiledVocabulary>> cache;
    constexpr qsizetype maxCached = 16;
    QString key;
    for (const auto& entry : entries)
        key += entry.written + QChar(0x1F) + entry.spoken + QChar(0x1E);
    std::lock_guard guard(lock);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    if (cache.size() >= maxCached)
        cache.clear();
    auto compiled = compile(entries);
    cache.insert(key, compiled);
    return compiled;
}

struct SpokenMatch {
    size_t pair;
    qsizetype end;
};

// The spoken form that the whole alternation would match at `position`: the first in its
// order among those of the buckets the position's character can begin.
std::optional<SpokenMatch> spokenFormAt(const QString& text, qsizetype position,
                                        const CompiledVocabulary& vocabulary,
                                        std::unordered_map<char32_t, Regex::Scanner>& scanners) {
    const auto keys = Regex::caseKeys(CodePoints::at(text, position).value);
    std::optional<SpokenMatch> best;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k > 0 && keys[k] == keys[0])
            continue;
        const auto bucket = vocabulary.spokenBuckets.find(keys[k]);
        if (bucket == vocabulary.spokenBuckets.end())
            continue;
        if (bucket->second.firstWordsAscii &&
            !LiteralScan::mayHoldAny(text, position, bucket->second.firstWords))
            continue;
        auto scanner = scanners.find(keys[k]);
        if (scanner == scanners.end())
            scanner =
                scanners.emplace(keys[k], Regex::Scanner(*bucket->second.expression, text)).first;
        const auto found = scanner->second.at(position);
        if (!found)
            continue;
        for (size_t group = 1; group <= bucket->second.pairOfGroup.size(); ++group) {
            if (!found->took(int(group)))
                continue;
            const size_t pair = bucket->second.pairOfGroup[group - 1];
            if (!best || pair < best->pair)
                best = SpokenMatch{pair, found->end};
            break;
        }
    }
    return best;
}

// One scan left to right, as the whole alternation would make it: at each position the first
// spoken form in its order that matches there, the scan going on after it.
QString replaceSpokenForms(const QString& text, const CompiledVocabulary& vocabulary) {
    if (vocabulary.spokenBuckets.empty())
        return text;
    std::unordered_map<char32_t, Regex::Scanner> scanners;
    QString result;
    qsizetype copied = 0;
    qsizetype position = 0;
    while (position < text.size()) {
        // A letter or digit before the position keeps every form from starting there.
        const QChar previous = position > 0 ? text[position - 1] : QChar();
        const auto found = LiteralScan::isAscii(previous) && previous.isLetterOrNumber()
                               ? std::nullopt
                               : spokenFormAt(text, position, vocabulary, scanners);
        if (!found) {
            position += CodePoints::at(text, position).length;
            continue;
        }
        // A spoken form of digits alone would otherwise replace a placeholder's index and lose
        // the protected span.
        if (!isPlaceholderIndex(text, position, found->end)) {
            result += QStringView(text).mid(copied, position - copied);
            result += vocabulary.writtenOfPair[found->pair];
            copied = found->end;
        }
        position = found->end;
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

// A word of the text cut in four, as views into the text; its normal form lies in the
// tokenizer's shared buffer.
struct Token {
    QStringView lead;
    QStringView core;
    QStringView trail;
    QStringView sep;
    size_t normalStart = 0;
    size_t normalLength = 0;
    qsizetype start = 0; // where the word begins in the tokenized text
};

struct Tokens {
    std::vector<Token> list;
    std::u32string normals;

    std::u32string_view normal(const Token& token) const {
        return std::u32string_view(normals).substr(token.normalStart, token.normalLength);
    }
};

// normalize(core) appended as code points; a core of ASCII alone is lower-cased in place.
void appendNormal(QStringView core, std::u32string& normals) {
    const bool ascii =
        std::all_of(core.begin(), core.end(), [](QChar c) { return LiteralScan::isAscii(c); });
    if (!ascii) {
        CodePoints::forEach(normalize(core.toString()),
                            [&](CodePoints::CodePoint c) { normals.push_back(c.value); });
        return;
    }
    for (const QChar c : core)
        if (c.isLetterOrNumber())
            normals.push_back(LiteralScan::asciiLower(c));
}

Token makeToken(QStringView word, QStringView sep, std::u32string& normals) {
    // A protected identifier's placeholder is no word: its index digits must not join a span.
    if (containsPlaceholder(word))
        return {word, {}, {}, sep};
    qsizetype first = -1, last = -1;
    CodePoints::forEach(word, [&](CodePoints::CodePoint c) {
        // A combining mark belongs to the letter before it, never starts a core.
        const bool alnum =
            QChar::isLetterOrNumber(c.value) || (first >= 0 && CodePoints::isMark(c.value));
        if (!alnum)
            return;
        if (first < 0)
            first = c.position;
        last = c.position + c.length;
    });
    if (first < 0)
        return {word, {}, {}, sep};
    const QStringView core = word.mid(first, last - first);
    const size_t start = normals.size();
    appendNormal(core, normals);
    return {word.left(first), core, word.mid(last), sep, start, normals.size() - start};
}

// The words of "(\S+)(\s*)", each with the white space after it.
Tokens tokenize(QStringView text) {
    Tokens tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype wordEnd = i;
        while (wordEnd < text.size() && !Trimming::isRegexSpace(text[wordEnd]))
            ++wordEnd;
        qsizetype sepEnd = wordEnd;
        while (sepEnd < text.size() && Trimming::isRegexSpace(text[sepEnd]))
            ++sepEnd;
        tokens.list.push_back(makeToken(text.mid(i, wordEnd - i),
                                        text.mid(wordEnd, sepEnd - wordEnd), tokens.normals));
        tokens.list.back().start = i;
        i = sepEnd;
    }
    return tokens;
}

bool isRealWord(const QString& word) {
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    const auto misspelt = Platform::spellChecker().checkSpelling(word, 0, u"en"_s, false, 0);
    return misspelt.location == Platform::SpellChecker::notFound;
}

// The edit distance when it is at most `bound`, and bound + 1 otherwise: only the cells
// within `bound` of the diagonal can hold such a distance, and a row whose cells all exceed
// it ends the count.
int boundedLevenshtein(std::u32string_view a, std::u32string_view b, int bound) {
    constexpr size_t onStack = 64;
    if (b.size() + 1 > onStack)
        return std::min(editDistance(a, b), bound + 1);
    const int over = bound + 1;
    int previous[onStack], current[onStack];
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = std::min(int(j), over);
    for (size_t i = 1; i <= a.size(); ++i) {
        const size_t from = i > size_t(bound) ? i - size_t(bound) : 1;
        const size_t to = std::min(b.size(), i + size_t(bound));
        current[0] = std::min(int(i), over);
        if (from > 1)
            current[from - 1] = over;
        int rowBest = current[0];
        for (size_t j = from; j <= to; ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), over});
            rowBest = std::min(rowBest, current[j]);
        }
        if (to < b.size())
            current[to + 1] = over;
        if (rowBest >= over)
            return over;
        std::swap(previous, current);
    }
    return std::min(previous[b.size()], over);
}

// What the spell checker said of each candidate asked about in one text.
using RealWords = std::unordered_map<std::u32string, bool>;

// How far a candidate (normalised) is from a target when it is a near miss of it; none when
// it is not. The spell checker is asked last: the outcome is the same as asking it first, and
// most candidates fail sooner.
std::optional<int> nearMissDistance(const std::u32string& candidate, const std::u32string& target,
                                    RealWords& realWords) {
    if (candidate == target)
        return 0;
    if (target.size() <= 4 || candidate.empty() || candidate.front() != target.front())
        return std::nullopt;
    const int allowed = target.size() < 8 ? 1 : target.size() < 12 ? 2 : 3;
    const auto difference = candidate.size() > target.size() ? candidate.size() - target.size()
                                                             : target.size() - candidate.size();
    if (difference > size_t(allowed))
        return std::nullopt;
    const int distance = boundedLevenshtein(candidate, target, allowed);
    if (distance > allowed)
        return std::nullopt;
    auto known = realWords.find(candidate);
    if (known == realWords.end())
        known = realWords
                    .emplace(candidate, isRealWord(QString::fromUcs4(candidate.data(),
                                                                     qsizetype(candidate.size()))))
                    .first;
    if (known->second)
        return std::nullopt;
    return distance;
}

// The candidates of the spans starting at one position (their normalised cores written
// together), made once for all targets; none for a span that may not be joined.
class Candidates {
public:
    Candidates(const Tokens& tokens, size_t position) : tokens(tokens), position(position) {}

    // The length of the candidate of `length` words, without making it; none when the span
    // may not be joined.
    std::optional<size_t> sizeOf(size_t length) const {
        size_t size = 0;
        for (size_t k = position; k < position + length; ++k) {
            const Token& token = tokens.list[k];
            if (token.core.isEmpty() || (k + 1 < position + length && !token.trail.isEmpty()))
                return std::nullopt;
            size += token.normalLength;
        }
        return size;
    }

    const std::optional<std::u32string>& of(size_t length) {
        auto& slot = made[length - 1];
        if (!slot.first) {
            slot.first = true;
            slot.second = build(length);
        }
        return slot.second;
    }

private:
    // Lower-casing and filtering work character by character, so the normal form of the
    // joined cores is the normal forms of the cores joined.
    std::optional<std::u32string> build(size_t length) const {
        std::u32string joined;
        joined.reserve(32);
        for (size_t k = position; k < position + length; ++k) {
            const Token& token = tokens.list[k];
            if (token.core.isEmpty() || (k + 1 < position + length && !token.trail.isEmpty()))
                return std::nullopt;
            joined += tokens.normal(token);
        }
        return joined;
    }

    const Tokens& tokens;
    size_t position;
    std::pair<bool, std::optional<std::u32string>> made[3];
};

// Whether the span's words, joined by single blanks, spell some entry's written form exactly.
// Such words are left as they are: the target at hand may be one letter away from them, but
// the user wrote them as they stand ("Zorkbian" is no near miss of "Zorkaian" when both are
// entries).
bool spellsAnEntry(const Tokens& tokens, size_t position, size_t length,
                   const QSet<QString>& writtenForms) {
    QString joined;
    for (size_t k = position; k < position + length; ++k) {
        if (k > position)
            joined += u' ';
        joined += tokens.list[k].core;
    }
    return writtenForms.contains(joined);
}

// The span of at most `largest` words that matches the target best, with its distance: the
// longest of the closest, so that a longer span that matches only by taking in a short
// neighbour ("brightwave is") does not beat the word itself.
std::optional<std::pair<size_t, int>> bestSpan(Candidates& candidates, const FuzzyTarget& target,
                                               size_t largest, RealWords& realWords) {
    std::optional<std::pair<size_t, int>> best;
    // Only a candidate within the allowed edits of the target's length can be a near miss.
    const size_t slack = target.normal.size() <= 4   ? 0
                         : target.normal.size() < 8  ? 1
                         : target.normal.size() < 12 ? 2
                                                     : 3;
    for (size_t length = largest; length >= 1; --length) {
        const auto size = candidates.sizeOf(length);
        if (!size || *size + slack < target.normal.size() || *size > target.normal.size() + slack)
            continue;
        const auto& candidate = candidates.of(length);
        const auto distance =
            candidate ? nearMissDistance(*candidate, target.normal, realWords) : std::nullopt;
        if (distance && (!best || *distance < best->second))
            best = {length, *distance};
    }
    return best;
}

QString correctTokens(const QString& text, const CompiledVocabulary& vocabulary) {
    const auto& targets = vocabulary.fuzzyTargets;
    qsizetype leading = 0;
    while (leading < text.size() && Trimming::isRegexSpace(text[leading]))
        ++leading;
    const Tokens tokens = tokenize(QStringView(text).mid(leading));
    // Words left as they are stay in the text and are copied in runs.
    QString result;
    qsizetype copied = 0;
    size_t position = 0;
    const size_t count = tokens.list.size();
    RealWords realWords;
    while (position < count) {
        Candidates candidates(tokens, position);
        std::optional<Candidates> later;
        std::optional<std::pair<size_t, QString>> replacement;
        int replacementDistance = 0;
        const std::u32string_view first = tokens.normal(tokens.list[position]);
        // Every near miss, the exact form included, begins with the target's first letter.
        const auto sameFirst = first.empty() ? vocabulary.targetsByFirst.end()
                                             : vocabulary.targetsByFirst.find(first.front());
        static const std::vector<size_t> none;
        for (const size_t t :
             sameFirst == vocabulary.targetsByFirst.end() ? none : sameFirst->second) {
            const FuzzyTarget& target = targets[t];
            const size_t largest =
                std::min<size_t>({size_t(target.wordCount) + 1, count - position, 3});
            auto best = bestSpan(candidates, target, largest, realWords);
            // A span whose first word the rest of it can do without belongs to the next
            // position: "to terraform" must not become "Terraform".
            if (best && best->first > 1) {
                if (!later)
                    later.emplace(tokens, position + 1);
                const auto shorter = bestSpan(*later, target, best->first - 1, realWords);
                if (shorter && shorter->second <= best->second)
                    best.reset();
            }
            // The first target near enough wins, unless a later one is the word itself: a
            // lower-case "zorkbian" is the entry "Zorkbian", not its neighbour "Zorkaian".
            const bool better = !replacement || (best && best->second == 0);
            if (best && better &&
                !spellsAnEntry(tokens, position, best->first, vocabulary.writtenForms)) {
                replacement = {best->first, target.written};
                replacementDistance = best->second;
            }
            if (replacement && replacementDistance == 0)
                break;
        }
        if (replacement) {
            const auto& [length, written] = *replacement;
            const Token& first = tokens.list[position];
            const Token& last = tokens.list[position + length - 1];
            const qsizetype coreStart = leading + first.start + first.lead.size();
            result += QStringView(text).mid(copied, coreStart - copied);
            result += written;
            copied = leading + last.start + last.lead.size() + last.core.size();
            position += length;
        } else {
            ++position;
        }
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

bool isWordCharacterAround(char32_t c) {
    return QChar::isLetterOrNumber(c) || c == u'_';
}

// Every free-standing occurrence of `variant` replaced by `written`.
QString replaceWhole(const QString& text, const QString& variant, const QString& written) {
    QString result;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(variant, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        const qsizetype end = at + variant.size();
        const bool freeBefore =
            at == 0 || !isWordCharacterAround(CodePoints::before(text, at).value);
        const bool freeAfter =
            end == text.size() || !isWordCharacterAround(CodePoints::at(text, end).value);
        if (freeBefore && freeAfter) {
            result += QStringView(text).mid(copied, at - copied);
            result += written;
            copied = end;
            from = end;
        } else {
            from = at + 1;
        }
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace

QString normalize(const QString& text) {
    QString normal;
    const QString lowered = text.toLower();
    normal.reserve(lowered.size());
    CodePoints::forEach(lowered, [&](CodePoints::CodePoint c) {
        if (isAlphanumeric(c.value))
            normal += QStringView(lowered).mid(c.position, c.length);
    });
    return normal;
}

QString applyVocabulary(const QString& text, const std::vector<VocabEntry>& entries) {
    if (entries.empty())
        return text;
    const auto vocabulary = compiledVocabulary(entries);
    const QString replaced = replaceSpokenForms(text, *vocabulary);
    if (vocabulary->fuzzyTargets.empty())
        return replaced;
    return correctTokens(replaced, *vocabulary);
}

QString keepVocabularyCase(const QString& text, const std::vector<VocabEntry>& entries) {
    QString result = text;
    for (const auto& entry : entries) {
        const QString& written = entry.written;
        qsizetype letterAt = -1;
        qsizetype letterLength = 0;
        for (qsizetype i = 0; i < written.size();) {
            const auto c = CodePoints::at(written, i);
            if (QChar::isLetter(c.value)) {
                letterAt = i;
                letterLength = c.length;
                break;
            }
            i += c.length;
        }
        if (letterAt < 0 || !QChar::isLower(CodePoints::at(written, letterAt).value))
            continue;
        const QString variant = written.left(letterAt) +
                                written.mid(letterAt, letterLength).toUpper() +
                                written.mid(letterAt + letterLength);
        if (variant != written)
            result = replaceWhole(result, variant, written);
    }
    return result;
}

} // namespace TextProcessor

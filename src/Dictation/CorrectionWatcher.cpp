/*
 * Follows a text just inserted into another application and learns a vocabulary entry when the
 * user corrects it there. watch schedules readFirst, which finds the text in the focused field and
 * keeps field, content and range in the shared Watch. readAgain then polls that field, one timer
 * at a time, until judge gives a final verdict, a read fails or the reads run out. judge reduces
 * the edit to one changed stretch, widens it to whole words and puts it through a row of tests.
 * The AccessibilityRead helpers also serve the screen read of ContextWords.
 */
#include "Dictation/CorrectionWatcher.h"

#include "Dictation/ContextWords.h"
#include "Runtime/LineBreaks.h"
#include "Runtime/Regex.h"
#include "Runtime/Scheduler.h"
#include "Text/EditDistance.h"

#include <QUuid>
#include <algorithm>
#include <unistd.h>

using namespace Platform;

namespace AccessibilityRead {

// A successful read that holds a null element also gives nothing, so callers may dereference what
// they get.
std::optional<AccessibilityElementRef> element(const AccessibilityElementRef& of,
                                               const QString& attribute) {
    if (!of)
        return std::nullopt;
    const AccessibilityResult read = of->copyAttributeValue(attribute);
    const auto found = read.ok() ? read.as<AccessibilityElementRef>() : std::nullopt;
    if (!found || !*found)
        return std::nullopt;
    return found;
}

std::optional<QString> string(const AccessibilityElementRef& of, const QString& attribute) {
    if (!of)
        return std::nullopt;
    const AccessibilityResult read = of->copyAttributeValue(attribute);
    return read.ok() ? read.as<QString>() : std::nullopt;
}

QList<AccessibilityElementRef> children(const AccessibilityElementRef& of) {
    if (!of)
        return {};
    const AccessibilityResult read = of->copyAttributeValue(AccessibilityAttribute::children);
    QList<AccessibilityElementRef> found;
    if (read.ok())
        for (const AccessibilityElementRef& child :
             read.as<QList<AccessibilityElementRef>>().value_or(QList<AccessibilityElementRef>{}))
            if (child)
                found << child;
    return found;
}

std::optional<AccessibilityRange> selectedRange(const AccessibilityElementRef& of) {
    if (!of)
        return std::nullopt;
    const AccessibilityResult read =
        of->copyAttributeValue(AccessibilityAttribute::selectedTextRange);
    return read.ok() ? read.as<AccessibilityRange>() : std::nullopt;
}

} // namespace AccessibilityRead

namespace {

constexpr qsizetype maxChangeUnits = 60;
constexpr qsizetype maxPhraseWords = 3;
constexpr double minimumSimilarity = 0.4;

using Runtime::isLineBreak;

bool isWordUnit(QChar c) {
    return c.isSurrogate() || c.isLetterOrNumber() || c == u'\'' || c == u'-' || c == u'\u2019';
}

bool isTrimmedAtPhraseEnds(QChar c) {
    return c.isSpace() || c.isPunct();
}

QString trimmedBy(const QString& text, bool (*drop)(QChar)) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && drop(text[from]))
        ++from;
    while (to > from && drop(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// Spaces and digits go and case is levelled, so "data base" and "Database" compare as equal.
QString lettersOnly(const QString& text) {
    QString letters;
    for (const char32_t c : text.toLower().toUcs4())
        if (QChar::isLetter(c))
            letters += QString::fromUcs4(&c, 1);
    return letters;
}

bool holdsLineBreak(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isLineBreak(c); });
}

qsizetype commonPrefix(const QString& a, const QString& b) {
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype p = 0;
    while (p < limit && a[p] == b[p])
        ++p;
    return p;
}

// The suffix may not reach into the prefix: from "aa" to "aaa" the prefix takes 2 units, leaving
// none for the suffix, so the edit is 0 removed and 1 added.
qsizetype commonSuffix(const QString& a, const QString& b, qsizetype prefix) {
    const qsizetype limit = std::min(a.size(), b.size()) - prefix;
    qsizetype s = 0;
    while (s < limit && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    return s;
}

// Whether the new form is a name where it stands in the changed text.
bool isNameFix(const QString& now, qsizetype p, qsizetype added, const QString& newBare,
               const QString& firstWord) {
    // The corrected words may start before the changed units, so they are sought from their own
    // length before the change to their own length after it; a match elsewhere in the field would
    // be judged by the wrong surroundings.
    const qsizetype b = newBare.size();
    const qsizetype start = std::max<qsizetype>(p - b, 0);
    const qsizetype length = std::min(added + 2 * b, now.size() - start);
    const qsizetype found = now.indexOf(newBare, start);
    if (found < 0 || found + b > start + length)
        return false;
    return ContextWords::isNameAt(found, now, firstWord);
}

bool inVocabulary(const QString& written, const std::vector<VocabEntry>& vocabulary) {
    return std::any_of(vocabulary.begin(), vocabulary.end(), [&](const VocabEntry& entry) {
        return entry.written.compare(written, Qt::CaseInsensitive) == 0;
    });
}

VocabEntry learnedEntry(const QString& oldBare, const QString& newBare) {
    VocabEntry entry;
    entry.id = QUuid::createUuid();
    entry.written = newBare;
    // A fix of case alone, pdf to PDF, leaves the spoken form empty; otherwise it is the old
    // wording in lower case.
    entry.spoken =
        oldBare.compare(newBare, Qt::CaseInsensitive) == 0 ? QString() : oldBare.toLower();
    entry.learned = true;
    return entry;
}

} // namespace

// What one watch knows, held by the watcher's current and only borrowed by its timers. readFirst
// fills the members from app to lastSeen; range counts UTF-16 units of original, which stays the
// text that later reads are compared with.
struct CorrectionWatcher::Watch {
    // Not owned; the watcher's destructor stops the watch, so no later timer step reaches a dead
    // owner.
    CorrectionWatcher* owner;
    QString inserted;
    pid_t pid;
    std::vector<VocabEntry> vocabulary;
    AccessibilityElementRef app;
    AccessibilityElementRef focused;
    QString original;
    AccessibilityRange range{};
    QString lastSeen;
    int reads = 0;
    Runtime::Scheduler::TimerId timer = 0;
};

namespace {

using Watch = CorrectionWatcher::Watch;

// The watch's next step after `seconds`. Its timer holds the watch weakly: one stopped meanwhile
// takes no step.
void after(const std::shared_ptr<Watch>& watch, double seconds,
           void (*step)(const std::shared_ptr<Watch>&)) {
    watch->timer = Runtime::scheduler().after(seconds, [weak = std::weak_ptr(watch), step] {
        if (const auto alive = weak.lock())
            step(alive);
    });
}

// Judged only once the user has changed something and then left it alone for a whole interval.
void readAgain(const std::shared_ptr<Watch>& watch) {
    const auto now = AccessibilityRead::string(watch->focused, AccessibilityAttribute::value);
    if (!now)
        return;
    // A field that reads A, B, B is judged at the third read; one that reads A, B, C is still
    // being changed.
    if (*now != watch->original && *now == watch->lastSeen) {
        const auto verdict =
            CorrectionWatcher::judge(watch->original, *now, watch->range, watch->vocabulary);
        using Kind = CorrectionWatcher::Verdict::Kind;
        // The callback may start or stop a watch: the timer's lock keeps this one alive, and the
        // owner is not touched after the call.
        if (verdict.kind == Kind::learn && watch->owner->onLearn)
            watch->owner->onLearn(*verdict.entry);
        if (verdict.kind != Kind::keepWatching)
            return;
    }
    watch->lastSeen = *now;
    if (++watch->reads < CorrectionWatcher::maxReads)
        after(watch, CorrectionWatcher::readInterval, readAgain);
}

void readFirst(const std::shared_ptr<Watch>& watch) {
    watch->app = accessibility().application(watch->pid);
    if (!watch->app)
        return;
    watch->app->setMessagingTimeout(CorrectionWatcher::messagingTimeout);
    const auto focused =
        AccessibilityRead::element(watch->app, AccessibilityAttribute::focusedUIElement);
    if (!focused)
        return;
    // The field's reads block the main thread, so they wait no longer than the application's.
    (*focused)->setMessagingTimeout(CorrectionWatcher::messagingTimeout);
    const auto original = AccessibilityRead::string(*focused, AccessibilityAttribute::value);
    if (!original)
        return;
    std::optional<long> caret;
    if (const auto selection = AccessibilityRead::selectedRange(*focused))
        caret = selection->location;
    const auto range = CorrectionWatcher::locate(watch->inserted, *original, caret);
    if (!range)
        return;
    // Later reads go to this same element, even when the focus has moved on.
    watch->focused = *focused;
    watch->original = *original;
    watch->lastSeen = *original;
    watch->range = *range;
    after(watch, CorrectionWatcher::readInterval, readAgain);
}

} // namespace

CorrectionWatcher::CorrectionWatcher() = default;

CorrectionWatcher::~CorrectionWatcher() {
    stop();
}

// Cancels the pending step before dropping the watch; without a watch it does nothing, so it may
// be called repeatedly.
void CorrectionWatcher::stop() {
    if (current)
        Runtime::scheduler().cancel(current->timer);
    current.reset();
}

void CorrectionWatcher::watch(const QString& inserted, std::optional<pid_t> pid,
                              std::vector<VocabEntry> vocabulary) {
    stop();
    const QString text = inserted.trimmed();
    if (!pid || *pid == getpid() || !accessibility().isProcessTrusted() ||
        ContextWords::wordRanges(text).empty())
        return;
    current = std::make_shared<Watch>(Watch{this, text, *pid, std::move(vocabulary)});
    after(current, firstReadDelay, readFirst);
}

// Right after an insertion the caret tells which copy is meant: in "ok ok" with the caret at 2,
// "ok" is found at 0. Without a fitting caret the last copy, at 3, is taken.
std::optional<AccessibilityRange>
CorrectionWatcher::locate(const QString& inserted, const QString& text, std::optional<long> caret) {
    const qsizetype length = inserted.size();
    if (caret && *caret >= length && *caret <= text.size() &&
        QStringView(text).mid(*caret - length, length) == inserted)
        return AccessibilityRange{*caret - length, length};
    const qsizetype found = text.lastIndexOf(inserted);
    if (found < 0)
        return std::nullopt;
    return AccessibilityRange{found, length};
}

// An empty range is widened too: where letters were only deleted from a word, the new text still
// yields the whole word.
QString CorrectionWatcher::wholeWords(const QString& text, AccessibilityRange range) {
    qsizetype start = std::clamp<qsizetype>(range.location, 0, text.size());
    qsizetype end = std::clamp<qsizetype>(range.location + range.length, start, text.size());
    while (start > 0 && isWordUnit(text[start - 1]))
        --start;
    while (end < text.size() && isWordUnit(text[end]))
        ++end;
    return trimmedBy(text.mid(start, end - start), isTrimmedAtPhraseEnds);
}

// Only the ends of each piece are stripped, so "Rhine - Ruhr," becomes "Rhine Ruhr" while an inner
// hyphen or apostrophe stays.
QString CorrectionWatcher::bare(const QString& phrase) {
    static const Regex blanks(uR"([ \t\n\x0B\f\r]+)");
    QStringList pieces;
    for (const QString& piece : blanks.split(phrase)) {
        const QString kept = trimmedBy(piece, [](QChar c) { return !c.isLetterOrNumber(); });
        if (!kept.isEmpty())
            pieces << kept;
    }
    return pieces.join(' ');
}

double CorrectionWatcher::letterSimilarity(const QString& a, const QString& b) {
    const QList<uint> left = lettersOnly(a).toUcs4();
    const QList<uint> right = lettersOnly(b).toUcs4();
    const qsizetype longer = std::max(left.size(), right.size());
    // Dividing by at least 1 lets two texts without letters score 1 instead of dividing zero by
    // zero.
    return 1.0 - double(TextProcessor::editDistance(left, right)) /
                     double(std::max<qsizetype>(1, longer));
}

// From "flew to Zurick today" to "flew to Zurich today", p is 13 and s is 6, so one unit is
// removed and one added. Widening gives Zurick and Zurich, which score about 0.83; unless the
// vocabulary already has it, the entry gets Zurich as written and zurick as spoken.
CorrectionWatcher::Verdict CorrectionWatcher::judge(const QString& original, const QString& now,
                                                    AccessibilityRange inserted,
                                                    const std::vector<VocabEntry>& vocabulary) {
    const qsizetype n = original.size();
    const qsizetype m = now.size();
    const qsizetype p = commonPrefix(original, now);
    const qsizetype s = commonSuffix(original, now, p);
    const qsizetype removed = n - s - p;
    const qsizetype added = m - s - p;
    // Text only added, perhaps by typing on, settles nothing yet. This is tested before the
    // position, so an addition outside the inserted range does not end the watch.
    if (removed == 0)
        return Verdict::keepWatching();
    if (p < inserted.location)
        return Verdict::ignore();
    if (n - s > inserted.location + inserted.length || removed > maxChangeUnits ||
        added > maxChangeUnits)
        return Verdict::ignore();
    const QString oldPhrase = wholeWords(original, {p, removed});
    const QString newPhrase = wholeWords(now, {p, added});
    if (holdsLineBreak(oldPhrase) || holdsLineBreak(newPhrase))
        return Verdict::ignore();
    // The limit of three counts only words of 3 to 30 characters: "in the Alps" counts as two.
    const QStringList oldWords = ContextWords::words(oldPhrase);
    const QStringList newWords = ContextWords::words(newPhrase);
    const auto fits = [](const QStringList& words) {
        return !words.isEmpty() && words.size() <= maxPhraseWords;
    };
    if (!fits(oldWords) || !fits(newWords))
        return Verdict::ignore();
    const QString oldBare = bare(oldPhrase);
    const QString newBare = bare(newPhrase);
    // Equal once stripped means that only punctuation or blanks around the words changed.
    if (oldBare == newBare)
        return Verdict::ignore();
    const bool name = isNameFix(now, p, added, newBare, newWords.first());
    if (inVocabulary(newBare, vocabulary))
        return Verdict::ignore();
    if (!name && std::none_of(newWords.begin(), newWords.end(), ContextWords::looksLikeTerm))
        return Verdict::ignore();
    // A fix that shares few letters with the old wording is still learned when both begin with the
    // same letter.
    if (letterSimilarity(oldBare, newBare) < minimumSimilarity) {
        const QString oldLetters = lettersOnly(oldBare);
        const QString newLetters = lettersOnly(newBare);
        const bool sameStart = (oldLetters.isEmpty() && newLetters.isEmpty()) ||
                               (!oldLetters.isEmpty() && !newLetters.isEmpty() &&
                                oldLetters.toUcs4().first() == newLetters.toUcs4().first());
        if (!sameStart)
            return Verdict::ignore();
    }
    return Verdict::learn(learnedEntry(oldBare, newBare));
}

/*
 * Counts dictated words and the days in a row they came on, and turns the total into rungs that
 * unlock looks for the pill. record() raises the total, updates the streak, stores both and
 * returns the highest rung just crossed. What is unlocked is not stored but worked out on demand
 * from the total, the ladder and the kept looks. look() first runs the kept-looks migrations, then
 * puts each stored choice through isUnlocked(). Rungs between the seen total and the word total
 * count as new until markSeen() closes the gap.
 */
#include "Model/Usage.h"

#include "Model/Preferences.h"
#include "Platform/Log.h"
#include "Runtime/Scheduler.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unicode/uchar.h>

namespace {

const QString wordsKey = QStringLiteral("usageWords");
const QString streakKey = QStringLiteral("usageStreak");
const QString lastDayKey = QStringLiteral("usageLastDay");
const QString seenWordsKey = QStringLiteral("usageSeenWords");
const QString keptKey = QStringLiteral("keptLooks");
const QString keptV2Key = QStringLiteral("keptLooksV2");

// Wider than ASCII: ideographs are alphabetic, and fractions such as "½" have a numeric type.
bool isLetterOrNumber(char32_t codePoint) {
    return u_hasBinaryProperty(UChar32(codePoint), UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isApostrophe(char32_t codePoint) {
    return codePoint == U'\'' || codePoint == U'\u2019';
}

// A cluster is judged by its first code point, so an accent that follows its letter as a separate
// mark does not split a word.
char32_t firstCodePoint(QStringView cluster) {
    const auto codePoints = cluster.toUcs4();
    return codePoints.isEmpty() ? 0 : char32_t(codePoints.first());
}

// A stored count as the counters hold it: a negative one is none, and one past what they can
// hold is all they hold.
int count(qint64 stored) {
    return int(std::clamp<qint64>(stored, 0, std::numeric_limits<int>::max()));
}

// A count stored as a number of either kind; one written with an exponent (1e300) is as much a
// count past the top as a large integer is.
std::optional<int> storedCount(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return count(value.toLongLong());
    case QMetaType::Double: {
        const double number = value.toDouble();
        // NaN needs its own answer: it would pass through the clamp unchanged, and converting it
        // to int is undefined.
        if (std::isnan(number))
            return 0;
        // Clamped before the conversion, so 1e300 becomes 2147483647 and 12.9 becomes 12.
        return int(std::clamp(number, 0.0, double(std::numeric_limits<int>::max())));
    }
    default:
        return std::nullopt;
    }
}

// Counters stop at the largest count they hold instead of wrapping round to a negative one.
int added(int total, int more) {
    // The sum is taken in 64 bits and only then clamped; an int addition would already have
    // overflowed.
    return count(qint64(total) + more);
}

// The ids are stored, so the prefixes here and the literals in the migrations must keep the same
// spelling, or kept looks are no longer found.
template <class Look> QString lookId(const char* prefix, Look value) {
    return QString::fromLatin1(prefix) + QString::fromUtf8(rawValue(value));
}

} // namespace

Usage::Usage(std::shared_ptr<Platform::SettingsStore> store, QObject* parent)
    : QObject(parent), defaults(std::move(store)) {
    wordTotal =
        storedCount(defaults->object(wordsKey)).value_or(count(defaults->integer(wordsKey, 0)));
    dayStreak =
        storedCount(defaults->object(streakKey)).value_or(count(defaults->integer(streakKey, 0)));
    lastCountedDay = defaults->string(lastDayKey).value_or(QString());
    // Without a stored seen total, everything reached so far counts as seen, so old rungs don't
    // show up as new.
    seenTotal = storedCount(defaults->object(seenWordsKey)).value_or(wordTotal);
}

Usage& Usage::shared() {
    static Usage* usage = [] {
        auto* made = new Usage(Platform::standardDefaults());
        // Only the application's own counter is raised: self-tests on their own suites must see
        // the totals they stored.
        if (Variant::isTest())
            made->reachEveryRung();
        return made;
    }();
    return *usage;
}

// Relies on a ladder that is not empty and whose last rung asks for the most words; a total
// already above that stays.
void Usage::reachEveryRung() {
    wordTotal = std::max(wordTotal, Milestone::all().back().words);
    seenTotal = wordTotal;
}

int Usage::minutesSaved() const {
    // For 1,000 words this is 25 - 6.67, cut to 18 whole minutes.
    return int(double(wordTotal) / 40.0 - double(wordTotal) / 150.0);
}

// A word is a run of letters, numbers and apostrophes with at least one letter or number in it.
// "don't stop" gives 2, a lone apostrophe 0, and "well-known" 2 because the hyphen ends a run.
// Text written without spaces, such as Chinese, counts as one word up to the next punctuation
// mark.
int Usage::wordCount(const QString& text) {
    int count = 0;
    bool inPiece = false;
    bool pieceCounts = false;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end != -1; end = clusters.toNextBoundary()) {
        const char32_t codePoint = firstCodePoint(QStringView(text).mid(start, end - start));
        // Moved on before the `continue` below, or the next slice would begin with this cluster
        // again.
        start = end;
        const bool letter = isLetterOrNumber(codePoint);
        if (letter || isApostrophe(codePoint)) {
            inPiece = true;
            pieceCounts = pieceCounts || letter;
            continue;
        }
        if (inPiece && pieceCounts)
            ++count;
        inPiece = false;
        pieceCounts = false;
    }
    // A word at the very end has no separator after it to close it, so it is added here.
    return count + (inPiece && pieceCounts ? 1 : 0);
}

QString Usage::dayKey(const QDateTime& date) {
    // The same moment can fall on different days in different zones, so the conversion comes
    // before the date is taken.
    const QDate day = date.toTimeZone(QTimeZone::systemTimeZone()).date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

std::optional<Milestone> Usage::record(const QString& text) {
    const int counted = wordCount(text);
    // Text without a word, such as bare punctuation, leaves the total and the streak alone and
    // emits nothing.
    if (counted == 0)
        return std::nullopt;
    const int before = wordTotal;
    wordTotal = added(before, counted);
    touchStreak();
    defaults->set(wordsKey, qint64(wordTotal));
    Log::info(QStringLiteral("usage: +%1 %2 (total %3)")
                  .arg(counted)
                  .arg(counted == 1 ? "word" : "words")
                  .arg(wordTotal));
    emit changed();
    const auto& ladder = Milestone::all();
    // Searched from the top of an ascending ladder, so one long dictation that crosses several
    // rungs reports the highest. With a rung at 1,000, going from 900 to 1,100 matches; starting
    // at exactly 1,000 does not, as that rung was reached before.
    const auto reached = std::find_if(ladder.rbegin(), ladder.rend(), [&](const Milestone& rung) {
        return before < rung.words && rung.words <= wordTotal;
    });
    if (reached == ladder.rend())
        return std::nullopt;
    return *reached;
}

void Usage::touchStreak() {
    const QDateTime now = Runtime::scheduler().date();
    const QString today = dayKey(now);
    if (today == lastCountedDay)
        return;
    // Steps back one calendar day in local time rather than 24 hours, so a day shortened or
    // lengthened by a clock change still gives the right key.
    const QString yesterday = dayKey(now.toTimeZone(QTimeZone::systemTimeZone()).addDays(-1));
    // A streak of 4 last counted yesterday becomes 5; a skipped day, an empty last day or one in
    // the future starts again at 1.
    dayStreak = lastCountedDay == yesterday ? added(dayStreak, 1) : 1;
    lastCountedDay = today;
    defaults->set(streakKey, qint64(dayStreak));
    defaults->set(lastDayKey, lastCountedDay);
}

// look() falls back to glass for a locked colour, so glass has to stay in this set.
const std::set<PillColor>& Usage::freeSkins() {
    using enum PillColor;
    static const std::set<PillColor> free{glass, off, mint, sky, blush, peach};
    return free;
}

const std::set<PillEffect>& Usage::freeEffects() {
    static const std::set<PillEffect> free{PillEffect::face, PillEffect::equalizer};
    return free;
}

const std::set<FaceStyle>& Usage::freeFaces() {
    static const std::set<FaceStyle> free{FaceStyle::classic};
    return free;
}

// Read from the store once and then cached, so changes must go through storeKept(), which replaces
// both copies.
const QSet<QString>& Usage::kept() const {
    if (!keptLooks) {
        const QStringList stored = defaults->stringList(keptKey).value_or(QStringList());
        keptLooks = QSet<QString>(stored.cbegin(), stored.cend());
    }
    return *keptLooks;
}

void Usage::storeKept(QSet<QString> looks) {
    QStringList sorted(looks.cbegin(), looks.cend());
    // A QSet has no fixed order; sorting keeps the stored list the same for the same looks.
    sorted.sort();
    defaults->set(keptKey, sorted);
    keptLooks = std::move(looks);
}

void Usage::keepWhatsInUse(const Preferences& prefs) {
    // The key's presence, not its contents, decides whether this step runs, so the set is stored
    // even when empty.
    if (!defaults->has(keptKey)) {
        QSet<QString> looks;
        if (defaults->has(QStringLiteral("pillColor")) && prefs.pillFinish() == PillFinish::solid)
            looks.insert(QStringLiteral("finish.solid"));
        if (prefs.pillEffects().contains(PillEffect::face) && wordTotal >= 2500)
            looks.insert(lookId("face.", prefs.faceStyle()));
        storeKept(std::move(looks));
    }
    // Must come second: it writes the same key, which would make the check above skip the first
    // step.
    keepWhatsInUseV2(prefs);
}

// Under the earlier ladder ribbon was free and galaxy with pixels came at 100,000 words.
void Usage::keepWhatsInUseV2(const Preferences& prefs) {
    if (defaults->has(keptV2Key))
        return;
    // Starts from a copy of what is already kept, because storeKept() replaces the whole set.
    QSet<QString> looks = kept();
    if (prefs.thinkingStyle() == ThinkingStyle::ribbon)
        looks.insert(QStringLiteral("thinking.ribbon"));
    if (wordTotal >= 100000) {
        looks.insert(QStringLiteral("skin.galaxy"));
        looks.insert(QStringLiteral("effect.pixels"));
    }
    storeKept(std::move(looks));
    // Marked as done only after the looks are stored; a run cut short before this is repeated, and
    // inserting the same ids twice does no harm.
    defaults->set(keptV2Key, true);
}

// The set keeps effects in the ladder's order, so "the first" of a kind is its smallest.
PillEffects Usage::wornEffects(const Preferences& prefs) const {
    PillEffects effects;
    // Locked and unsuitable effects go first, so that they cannot take the single place left when
    // stacking is not unlocked.
    for (const PillEffect effect : prefs.pillEffects())
        if (isUnlocked(effect) && isAllowed(effect, prefs.faceShape()))
            effects.insert(effect);
    if (!has(Milestone::Perk::stacking) && effects.size() >= 2)
        effects = {*effects.begin()};
    bool ringlessKept = false;
    // Goes through the set in order and lets only the first ringless effect stay: with ringless A,
    // ordinary B and ringless C, A and B remain.
    std::erase_if(effects, [&](PillEffect effect) {
        if (!ringlessEffects().contains(effect))
            return false;
        const bool drop = ringlessKept;
        ringlessKept = true;
        return drop;
    });
    return effects;
}

PillLook Usage::look(const Preferences& prefs) {
    // Has to precede the isUnlocked() calls below, which consult the kept looks; otherwise a look
    // worn under the earlier ladder would be replaced by its default.
    keepWhatsInUse(prefs);
    PillLook look;
    look.cheeks = true;
    look.showsText = prefs.hudShowsText();
    look.size = prefs.pillSize();
    look.color = isUnlocked(prefs.pillColor()) ? prefs.pillColor() : PillColor::glass;
    look.colorfulDots = prefs.colorfulDots();
    look.thinking = isUnlocked(prefs.thinkingStyle()) ? prefs.thinkingStyle() : ThinkingStyle::web;
    look.effects = wornEffects(prefs);
    look.face = isUnlocked(prefs.faceStyle()) ? prefs.faceStyle() : FaceStyle::classic;
    look.faceColored = prefs.faceColored();
    look.glasses = prefs.glassesStyle();
    look.faceShape = prefs.faceShape();
    look.tavrinBuild = prefs.tavrinBuild();
    look.finish = isUnlocked(prefs.pillFinish()) ? prefs.pillFinish() : PillFinish::glass;
    look.tint = prefs.glassTint();
    look.marshmallow = prefs.marshmallow();
    return look;
}

// `field` picks the kind of reward to compare. A rung without that reward holds an empty optional,
// which equals no value and so never matches.
template <class Look>
bool Usage::unlockedBy(std::optional<Look> Milestone::*field, Look value,
                       const char* prefix) const {
    if (kept().contains(lookId(prefix, value)))
        return true;
    const auto rungs = unlocked();
    return std::any_of(rungs.cbegin(), rungs.cend(),
                       [&](const Milestone& rung) { return rung.*field == value; });
}

bool Usage::isUnlocked(PillFinish finish) const {
    return finish == PillFinish::glass || finish == PillFinish::marshmallow ||
           unlockedBy(&Milestone::finish, finish, "finish.");
}

bool Usage::isUnlocked(PillColor color) const {
    return freeSkins().contains(color) || unlockedBy(&Milestone::skin, color, "skin.");
}

bool Usage::isUnlocked(ThinkingStyle thinking) const {
    return thinking == ThinkingStyle::web ||
           unlockedBy(&Milestone::thinking, thinking, "thinking.");
}

bool Usage::isUnlocked(PillEffect effect) const {
    return freeEffects().contains(effect) || unlockedBy(&Milestone::effect, effect, "effect.");
}

bool Usage::isUnlocked(FaceStyle face) const {
    return freeFaces().contains(face) || unlockedBy(&Milestone::face, face, "face.");
}

namespace {
// Ignores the word total, so a rung still ahead is found too; an option that no rung offers gives
// nothing.
template <class Look>
std::optional<Milestone> firstRung(std::optional<Look> Milestone::*field, Look value) {
    const auto& ladder = Milestone::all();
    const auto found = std::find_if(ladder.cbegin(), ladder.cend(),
                                    [&](const Milestone& rung) { return rung.*field == value; });
    if (found == ladder.cend())
        return std::nullopt;
    return *found;
}
} // namespace

std::optional<Milestone> Usage::milestone(PillFinish finish) const {
    return firstRung(&Milestone::finish, finish);
}

std::optional<Milestone> Usage::milestone(PillColor color) const {
    return firstRung(&Milestone::skin, color);
}

std::optional<Milestone> Usage::milestone(FaceStyle face) const {
    return firstRung(&Milestone::face, face);
}

std::optional<Milestone> Usage::milestone(ThinkingStyle thinking) const {
    return firstRung(&Milestone::thinking, thinking);
}

// The first match is the nearest rung only because the ladder ascends. A rung at exactly the
// current total is already reached and is skipped; past the top there is none.
std::optional<Milestone> Usage::next() const {
    const auto& ladder = Milestone::all();
    const auto found = std::find_if(ladder.cbegin(), ladder.cend(),
                                    [&](const Milestone& rung) { return rung.words > wordTotal; });
    if (found == ladder.cend())
        return std::nullopt;
    return *found;
}

std::vector<Milestone> Usage::unlocked() const {
    std::vector<Milestone> reached;
    std::copy_if(Milestone::all().cbegin(), Milestone::all().cend(), std::back_inserter(reached),
                 [&](const Milestone& rung) { return rung.words <= wordTotal; });
    return reached;
}

// With a rung at 1,000, a seen total of 900 and a word total of 1,100 make it new; markSeen() then
// lifts the seen total to 1,100 and it no longer is.
bool Usage::isNew(const Milestone& milestone) const {
    return wordTotal >= milestone.words && seenTotal < milestone.words;
}

bool Usage::hasNew() const {
    const auto& ladder = Milestone::all();
    return std::any_of(ladder.cbegin(), ladder.cend(),
                       [&](const Milestone& rung) { return isNew(rung); });
}

void Usage::markSeen() {
    seenTotal = wordTotal;
    defaults->set(seenWordsKey, qint64(seenTotal));
    emit changed();
}

// Perks come from reached rungs alone; kept looks don't grant them.
bool Usage::has(Milestone::Perk perk) const {
    const auto rungs = unlocked();
    return std::any_of(rungs.cbegin(), rungs.cend(), [&](const Milestone& rung) {
        return std::find(rung.perks.cbegin(), rung.perks.cend(), perk) != rung.perks.cend();
    });
}

/*
 * Keeps the choice being tried on, the locked choice last clicked and a brief confirmation, and
 * turns them into one caption. Pointer, click and timer changes end in `changed`, after which the
 * owner reads the state back. It also sizes the stage from the page height that the rest of the
 * column leaves over.
 */
#include "Settings/PillPaneModel.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

constexpr double pickedSeconds = 1.8;
constexpr double smallestStage = 96;
constexpr double tallestStage = 320;

QString grouped(int count) {
    return QLocale().toString(count);
}

} // namespace

PillPaneModel::PillPaneModel(std::function<int()> words) : wordCount(std::move(words)) {}

PillPaneModel::~PillPaneModel() {
    // The clearing task must not reach a model that is gone.
    if (pickedClear)
        Runtime::scheduler().cancel(*pickedClear);
}

QString PillPaneModel::caption() const {
    // A clicked locked choice outranks the one under the pointer, and a lock outranks a
    // confirmation. With a lock at 5000 words and 3200 dictated, 1800 are to go; past the lock it
    // stays at 0.
    const std::optional<TryOn>& shown = note ? note : tried;
    if (shown && shown->lock) {
        const int lockWords = shown->lock->words;
        const int toGo = std::max(0, lockWords - wordCount());
        return shown->title + " unlocks at " + grouped(lockWords) + " words. " + grouped(toGo) +
               " to go.";
    }
    if (confirmation)
        return QStringLiteral("✓ ") + *confirmation;
    if (!tried)
        return QStringLiteral("Point at anything to try it on.");
    return tried->hint.value_or(QStringLiteral("Click to use it."));
}

void PillPaneModel::enter(const TryOn& choice) {
    tried = choice;
    if (note && note->id != choice.id)
        note.reset();
    notify();
}

void PillPaneModel::leave(const TryOn& choice) {
    if (tried && tried->id == choice.id)
        tried.reset();
    if (note && note->id != choice.id)
        note.reset();
    notify();
}

void PillPaneModel::clickLocked(const TryOn& choice) {
    note = choice;
    notify();
}

void PillPaneModel::wore(const QString& id, const PillLook& worn) {
    if (!tried || tried->id != id || tried->look == worn)
        return;
    tried->look = worn;
    notify();
}

void PillPaneModel::confirm(const QString& text) {
    confirmation = text;
    // Left running, the earlier timer would clear the newer text before its own 1.8 s were up.
    if (pickedClear)
        Runtime::scheduler().cancel(*pickedClear);
    pickedClear = Runtime::scheduler().after(pickedSeconds, [this] {
        pickedClear.reset();
        confirmation.reset();
        notify();
    });
    notify();
}

void PillPaneModel::measured(double contentHeight, double pageHeight) {
    // The measured content includes the stage at its current height: 570 with a stage of 150
    // leaves 420.
    chromeHeight = std::max(0.0, contentHeight - stage);
    fit(pageHeight);
}

void PillPaneModel::fit(double pageHeight) {
    // With 420 taken, a page of 600 gives 180, and one of 500 gives 80, raised to 96.
    const double candidate =
        std::clamp(std::round(pageHeight - chromeHeight), smallestStage, tallestStage);
    if (std::abs(candidate - stage) <= 1)
        return;
    stage = candidate;
    notify();
}

void PillPaneModel::notify() {
    if (changed)
        changed();
}

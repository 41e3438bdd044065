/*
 * Switches a tile's preview between playing and holding one frame. A one-shot timer settles the
 * tile after 1.6 seconds; from then on the frozen clock time is set while the pointer is away and
 * cleared while it is over the tile, and both the preview time and the redraw interval follow from
 * it. State is updated before changed runs, so a listener reads the new values.
 */
#include "Settings/LookTileState.h"

#include "Orb/OrbEngine.h"

#include <QLocale>

namespace {

constexpr double settleSeconds = 1.6;
constexpr double playingInterval = 1.0 / 30;
constexpr double restingInterval = 60;

} // namespace

LookTileState::LookTileState(TileSpec spec, std::function<void()> locked)
    : tile(std::move(spec)), onLocked(std::move(locked)), started(OrbClock::animationTime()) {
    settleTask = Runtime::scheduler().after(settleSeconds, [this] {
        // The timer has fired, so its id is dropped and the destructor will not cancel a spent
        // one.
        settleTask.reset();
        settle();
    });
}

LookTileState::~LookTileState() {
    // The settling must not reach a tile that is gone.
    if (settleTask)
        Runtime::scheduler().cancel(*settleTask);
}

double LookTileState::time() const {
    return frozen.value_or(OrbClock::animationTime());
}

double LookTileState::frameInterval() const {
    return frozen ? restingInterval : playingInterval;
}

double LookTileState::opacity() const {
    return tile.lock && !isHovering ? 0.55 : 1;
}

double LookTileState::scale() const {
    return isHovering && !tile.lock ? 1.025 : 1;
}

QString LookTileState::toolTip() const {
    if (tile.lock)
        return "Unlocks at " + QLocale().toString(tile.lock->words) + " words";
    return tile.title;
}

QString LookTileState::accessibleValue() const {
    if (tile.lock)
        return QStringLiteral("Locked");
    return tile.selected ? QStringLiteral("Selected") : QString();
}

void LookTileState::setHovering(bool over) {
    if (over == isHovering)
        return;
    const bool wasResting = isSettled && !isHovering;
    isHovering = over;
    // Before the tile has settled, both sides are false and hovering leaves the clock running.
    if (wasResting != (isSettled && !isHovering))
        restChanged();
    if (changed)
        changed();
}

void LookTileState::click() {
    if (!tile.lock) {
        if (tile.action)
            tile.action();
        return;
    }
    ++nudgeCount;
    if (changed)
        changed();
    if (onLocked)
        onLocked();
}

void LookTileState::setSpec(TileSpec spec) {
    tile = std::move(spec);
    if (changed)
        changed();
}

void LookTileState::settle() {
    const bool wasResting = isSettled && !isHovering;
    isSettled = true;
    // With the pointer over it, the tile only notes that it has settled; setHovering(false)
    // freezes it later.
    if (wasResting != !isHovering) {
        restChanged();
        if (changed)
            changed();
    }
}

void LookTileState::restChanged() {
    if (isSettled && !isHovering)
        frozen = OrbClock::animationTime();
    else
        frozen.reset();
}

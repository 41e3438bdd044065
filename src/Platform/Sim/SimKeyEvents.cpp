/*
 * Keyboard events are built, posted and handed to taps, all in memory. A posted event is recorded
 * and then goes through `deliver`, the same path a test uses for a key from outside, so the
 * program's own keystrokes reach its own taps. Callbacks run synchronously inside these calls and
 * may change the tap table while it is in use.
 */
#include "Platform/Sim/SimKeyEvents.h"

namespace Platform::Sim {

std::optional<EventSource> SimKeyEvents::createSource(EventSourceState state) {
    if (sourcesFail)
        return std::nullopt;
    return EventSource{state};
}

std::optional<KeyEvent> SimKeyEvents::createKeyboardEvent(const EventSource* source,
                                                          std::uint16_t keyCode, bool keyDown) {
    if (unbuildable.contains(keyCode))
        return std::nullopt;
    // A private source starts with no modifier held; the others see the keyboard's.
    const bool privateState = !source || source->state == EventSourceState::privateState;
    // A null source counts as private, so its event carries no flags even while `sessionFlags` is
    // set.
    return KeyEvent{keyDown ? EventType::keyDown : EventType::keyUp, keyCode,
                    privateState ? 0 : sessionFlags, 0};
}

bool SimKeyEvents::post(const KeyEvent& event) {
    if (postFails)
        return false;
    posted.push_back(event);
    deliver(event);
    return true;
}

bool SimKeyEvents::postChord(const KeyChord& chord, std::int64_t tag) {
    if (postFails || unbuildable.contains(chord.keyCode))
        return false;
    // A refused chord leaves no trace: the checks come before both `chords` and `posted` are
    // touched.
    chords.push_back(chord);
    for (const KeyEvent& event : chordEvents(chord, tag))
        post(event);
    return true;
}

std::optional<KeyEvents::TapId> SimKeyEvents::createTap(std::uint64_t mask, TapCallback callback) {
    if (tapsRefused)
        return std::nullopt;
    // Ids count up and are not reused, so a stale id cannot reach a newer tap.
    const TapId id = next++;
    taps[id] = {mask, std::move(callback), true};
    return id;
}

void SimKeyEvents::enableTap(TapId tap, bool enable) {
    if (auto found = taps.find(tap); found != taps.end())
        found->second.enabled = enable;
}

void SimKeyEvents::removeTap(TapId tap) {
    taps.erase(tap);
}

void SimKeyEvents::deliver(const KeyEvent& event) {
    // A callback may remove taps, so walk a copy of the ids.
    std::vector<TapId> ids;
    for (const auto& [id, _] : taps)
        ids.push_back(id);
    for (const TapId id : ids) {
        // Each id is looked up afresh because an earlier callback may have removed or disabled
        // this tap. A tap added during delivery is not in `ids` and misses this event.
        const auto found = taps.find(id);
        if (found == taps.end() || !found->second.enabled ||
            !(found->second.mask & eventMaskBit(event.type)))
            continue;
        // The copy keeps the callable alive if the callback removes its own tap.
        const auto callback = found->second.callback;
        callback(event);
    }
}

void SimKeyEvents::disable(TapId tap, EventType notice) {
    const auto found = taps.find(tap);
    if (found == taps.end())
        return;
    // Switched off before the callback runs, so a callback that answers the notice with
    // `enableTap` leaves the tap on. The notice is sent whatever the tap's mask says.
    found->second.enabled = false;
    const auto callback = found->second.callback;
    callback(KeyEvent{notice, 0, 0, 0});
}

} // namespace Platform::Sim

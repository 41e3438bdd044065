#pragma once

#include "Platform/KeyEvents.h"
#include "Runtime/Visibility.h"

#include <map>
#include <set>
#include <vector>

namespace Platform::Sim {

// Simulated keyboard events. Posted events pass through the session's taps as real ones do, so
// a test sees what the talk-key watcher makes of the program's own keystrokes.
class TAVRIN_EXPORT SimKeyEvents : public KeyEvents {
public:
    struct Tap {
        std::uint64_t mask = 0;
        TapCallback callback;
        bool enabled = true;
    };

    // Key codes whose events cannot be made.
    std::set<std::uint16_t> unbuildable;
    bool sourcesFail = false;
    bool postFails = false;
    bool tapsRefused = false;
    bool listenAccess = false;
    // Keys whose events never reach a tap.
    std::set<std::uint16_t> unseenKeys;
    // The modifier state the session sees (held on the keyboard).
    std::uint64_t sessionFlags = 0;
    // Keys the layout makes no modifier (a Compose key).
    std::set<std::uint16_t> noModifier;
    std::vector<KeyEvent> posted;
    // The chords posted, each also among the events posted.
    std::vector<KeyChord> chords;
    std::map<TapId, Tap> taps;

    std::optional<EventSource> createSource(EventSourceState state) override;
    std::optional<KeyEvent> createKeyboardEvent(const EventSource* source, std::uint16_t keyCode,
                                                bool keyDown) override;
    bool post(const KeyEvent& event) override;
    bool postChord(const KeyChord& chord, std::int64_t tag) override;
    std::uint64_t flagsState(EventSourceState) override { return sessionFlags; }
    bool preflightListenEventAccess() override { return listenAccess; }
    bool canSeeKey(std::uint16_t keyCode) override { return !unseenKeys.contains(keyCode); }
    bool holdsAsModifier(std::uint16_t keyCode) override { return !noModifier.contains(keyCode); }
    std::optional<TapId> createTap(std::uint64_t mask, TapCallback callback) override;
    void enableTap(TapId tap, bool enable) override;
    void removeTap(TapId tap) override;

    // A key event from the keyboard (or another program) reaches the enabled taps that hear its
    // type.
    void deliver(const KeyEvent& event);
    // The system switches a tap off and tells it why.
    void disable(TapId tap, EventType notice);

private:
    TapId next = 1;
};

} // namespace Platform::Sim

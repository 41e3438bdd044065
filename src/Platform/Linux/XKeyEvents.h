#pragma once

#include "Platform/KeyEvents.h"
#include "Platform/Linux/OwnKeystrokes.h"
#include "Platform/Linux/XKeySymbols.h"
#include "Runtime/Visibility.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

union _XEvent;

namespace Platform::Linux {

class XConnection;

// Keys on X11. Posting goes through XTest, each key found by what it types in the layout and group
// in use (`XKeySymbols`), so that a key is the same symbol on any layout. The tap
// reads XInput2 raw key events on the root window, which every client's keys reach. Every XTest
// client's keys come from the same virtual keyboard, so the keystrokes posted here are remembered
// in order: a raw event from that keyboard matching the oldest one remembered is ours and reaches
// the taps with its tag.
class TAVRIN_EXPORT XKeyEvents : public KeyEvents {
public:
    XKeyEvents();
    ~XKeyEvents() override;

    std::optional<EventSource> createSource(EventSourceState state) override;
    std::optional<KeyEvent> createKeyboardEvent(const EventSource* source, std::uint16_t keyCode,
                                                bool keyDown) override;
    bool post(const KeyEvent& event) override;
    bool postChord(const KeyChord& chord, std::int64_t tag) override;
    std::uint64_t flagsState(EventSourceState state) override;
    bool preflightListenEventAccess() override { return rawEvents; }
    bool canSeeKey(std::uint16_t keyCode) override;
    bool holdsAsModifier(std::uint16_t keyCode) override;
    std::optional<TapId> createTap(std::uint64_t mask, TapCallback callback) override;
    void enableTap(TapId tap, bool enable) override;
    void removeTap(TapId tap) override;

private:
    struct Tap {
        std::uint64_t mask = 0;
        TapCallback callback;
        bool enabled = true;
    };

    std::optional<unsigned> keyFor(const KeyEvent& event, bool press);
    bool fake(unsigned keycode, bool press, std::int64_t tag);
    void onEvent(_XEvent& event);
    void rawKey(unsigned keycode, bool press, int sourceDevice);
    std::uint64_t heldFlags() const;
    void startListening();
    void stopListening();

    XConnection* x = nullptr;
    bool xtest = false;
    bool rawEvents = false;
    int xinputOpcode = 0;
    int xtestKeyboard = -1;
    int listener = 0;
    std::unique_ptr<XKeySymbols> symbols;
    // The key each virtual key posted down went down at.
    std::map<std::uint16_t, unsigned> pressedAt;
    OwnKeystrokes ours;
    std::set<unsigned> held;
    std::map<TapId, Tap> taps;
    TapId next = 1;
};

} // namespace Platform::Linux

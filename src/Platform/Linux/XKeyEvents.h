#pragma once

#include "Platform/KeyEvents.h"
#include "Platform/Linux/OwnKeystrokes.h"
#include "Runtime/Visibility.h"

#include <map>
#include <set>
#include <vector>

union _XEvent;

namespace Platform::Linux {

class XConnection;

// Keys on X11. Posting goes through XTest; a tagged Command-V becomes the target's own paste
// shortcut (Ctrl+V, Ctrl+Shift+V in a terminal, Shift+Insert for the primary selection). The tap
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
    void setPasteShortcut(PasteShortcut shortcut) override { pasteShortcut = shortcut; }
    std::uint64_t flagsState(EventSourceState state) override;
    bool preflightListenEventAccess() override { return rawEvents; }
    bool canSeeKey(std::uint16_t keyCode) override;
    std::optional<TapId> createTap(std::uint64_t mask, TapCallback callback) override;
    void enableTap(TapId tap, bool enable) override;
    void removeTap(TapId tap) override;

private:
    struct Tap {
        std::uint64_t mask = 0;
        TapCallback callback;
        bool enabled = true;
    };

    std::vector<std::uint16_t> pasteKeys(std::uint16_t keyCode) const;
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
    PasteShortcut pasteShortcut = PasteShortcut::standard;
    OwnKeystrokes ours;
    std::set<unsigned> held;
    std::map<TapId, Tap> taps;
    TapId next = 1;
};

} // namespace Platform::Linux

#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {

// Keyboard event types, as the platform numbers them.
enum class EventType : std::uint32_t {
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

// The bit of an event type in a tap's event mask.
constexpr std::uint64_t eventMaskBit(EventType type) {
    return std::uint64_t(1) << std::uint32_t(type);
}

// Event flag bits: the modifier families and the device bits that tell the two sides apart.
namespace EventFlag {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t secondaryFn = 0x800000;
inline constexpr std::uint64_t leftControl = 0x01;
inline constexpr std::uint64_t leftShift = 0x02;
inline constexpr std::uint64_t rightShift = 0x04;
inline constexpr std::uint64_t leftCommand = 0x08;
inline constexpr std::uint64_t rightCommand = 0x10;
inline constexpr std::uint64_t leftOption = 0x20;
inline constexpr std::uint64_t rightOption = 0x40;
inline constexpr std::uint64_t rightControl = 0x2000;
} // namespace EventFlag

// Where an event source takes its modifier state from.
enum class EventSourceState : std::int32_t {
    privateState = -1,
    combinedSession = 0,
    hidSystem = 1
};

struct EventSource {
    EventSourceState state = EventSourceState::privateState;
};

// One keyboard event: its type, virtual key code (the keyboard key-code field, named in
// KeyCodes.h), flags, and the event-source user-data field (field 42) in which a program may tag
// its own events.
struct KeyEvent {
    EventType type = EventType::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    std::int64_t sourceUserData = 0;

    bool operator==(const KeyEvent&) const = default;
};

// A key pressed with modifiers held: the modifier families (`EventFlag` family bits) and the key,
// named by what it types on a US layout.
struct KeyChord {
    std::uint64_t flags = 0;
    std::uint16_t keyCode = 0;

    bool operator==(const KeyChord&) const = default;
};

// How an application pastes: the desktop's own Ctrl+V, the Ctrl+Shift+V of terminals, where Ctrl+V
// would reach the program running inside, or the Shift+Insert every terminal takes, which reads the
// primary selection in some and the clipboard in others.
enum class PasteShortcut { standard, terminal, primarySelection };

// The keys of a paste shortcut.
KeyChord chordOf(PasteShortcut shortcut);
// The keys of a chord as a person reads them ("Ctrl+Shift+V").
QString chordText(const KeyChord& chord);
// The events of a chord as the session sees them, each carrying `tag`: each modifier down (the
// left-hand key of its family), the key down and up, each modifier up.
std::vector<KeyEvent> chordEvents(const KeyChord& chord, std::int64_t tag);

// Synthetic keyboard events and the session event tap.
class KeyEvents {
public:
    using TapCallback = std::function<void(const KeyEvent&)>;
    using TapId = std::uint64_t;
    virtual ~KeyEvents() = default;

    virtual std::optional<EventSource> createSource(EventSourceState state) = 0;
    // A key-down or key-up event of `keyCode` whose flags are the source's; nothing when the
    // event cannot be made.
    virtual std::optional<KeyEvent> createKeyboardEvent(const EventSource* source,
                                                        std::uint16_t keyCode, bool keyDown) = 0;
    // Posts at the HID event tap, so the event reaches whatever has the keyboard; whether it
    // went out.
    virtual bool post(const KeyEvent& event) = 0;
    // Posts one chord as the keyboard in use types it, each of its events carrying `tag`: the key
    // that types the chord's symbol in the layout and group in use (a spare key given that symbol
    // where the layout has none), its modifiers held so that no other action of their keys fires
    // (a group toggle, Compose). The user's layout and group are left as they were. Whether it
    // went out.
    virtual bool postChord(const KeyChord& chord, std::int64_t tag) = 0;

    // The modifier flags held now, as the state of `state` sees them.
    virtual std::uint64_t flagsState(EventSourceState state) = 0;
    // Whether this process may listen to the keyboard (input monitoring).
    virtual bool preflightListenEventAccess() = 0;
    // Whether events of the key ever reach a tap here (a keyboard may have keys the system
    // never reports).
    virtual bool canSeeKey(std::uint16_t keyCode) = 0;
    // Whether the layout in use makes the key a modifier, which only changes other keys while it
    // is down. A key it makes something else (a Compose key) starts what the application in
    // front carries on after its release.
    virtual bool holdsAsModifier(std::uint16_t keyCode) = 0;

    // An active tap at the head of the session that hears the event types of `mask` and the
    // tap-disabled notices, on the main thread. Nothing when the system refuses one.
    virtual std::optional<TapId> createTap(std::uint64_t mask, TapCallback callback) = 0;
    virtual void enableTap(TapId tap, bool enable) = 0;
    // Stops and forgets the tap.
    virtual void removeTap(TapId tap) = 0;
};

KeyEvents& keyEvents();
void setKeyEvents(std::unique_ptr<KeyEvents> replacement);

} // namespace Platform

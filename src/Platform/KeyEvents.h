#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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

// How the application that receives a posted Command-V spells its paste: the platform's own
// shortcut, the one terminals use where Command-V would reach the program running inside, or
// the key that pastes the primary selection, where an application has no other (a default
// xterm).
enum class PasteShortcut { standard, terminal, primarySelection };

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
    // How the next Command-V posted with a tag reaches the application in front.
    virtual void setPasteShortcut(PasteShortcut shortcut) = 0;

    // The modifier flags held now, as the state of `state` sees them.
    virtual std::uint64_t flagsState(EventSourceState state) = 0;
    // Whether this process may listen to the keyboard (input monitoring).
    virtual bool preflightListenEventAccess() = 0;
    // Whether events of the key ever reach a tap here (a keyboard may have keys the system
    // never reports).
    virtual bool canSeeKey(std::uint16_t keyCode) = 0;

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

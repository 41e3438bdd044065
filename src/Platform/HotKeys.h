#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Platform {

// System-wide hot keys: a key with modifiers that reaches this application whichever
// application is in front.
namespace HotKeyStatus {
inline constexpr std::int32_t audioNoError = 0;
inline constexpr std::int32_t paramErr = -50;
// Another application holds the combination.
inline constexpr std::int32_t eventHotKeyExistsErr = -9878;
inline constexpr std::int32_t eventHotKeyInvalidErr = -9879;
// The system has no way to register hot keys here.
inline constexpr std::int32_t eventInternalErr = -9868;
} // namespace HotKeyStatus

// Modifier bits of a hot key, as hot keys number them.
namespace HotKeyModifier {
inline constexpr std::uint32_t cmdKey = 0x100;
inline constexpr std::uint32_t shiftKey = 0x200;
inline constexpr std::uint32_t optionKey = 0x800;
inline constexpr std::uint32_t controlKey = 0x1000;
// No modifier of its own: the key is taken whatever modifiers are held with it (those another
// client holds for itself excepted).
inline constexpr std::uint32_t anyModifier = 0x80000000;
// Taken without the keyboard's focus leaving the application in front, which a terminal program
// would hear; only the key's press is heard.
inline constexpr std::uint32_t keepsFocus = 0x40000000;
} // namespace HotKeyModifier

struct EventHotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    bool operator==(const EventHotKeyID&) const = default;
};

// The two hot-key event kinds of the keyboard event class.
enum class HotKeyEventKind : std::uint32_t { pressed = 5, released = 6 };

class HotKeys {
public:
    using HotKeyRef = std::uint64_t;
    // The application's hot-key handler: which hot key, and whether it was pressed or released.
    using Handler = std::function<void(EventHotKeyID, HotKeyEventKind)>;
    virtual ~HotKeys() = default;

    // Installs the application's handler for both event kinds; called once.
    virtual std::int32_t installHandler(Handler handler) = 0;
    // Registers `keyCode` (a virtual key code) with hot-key `modifiers`; on success `ref` names
    // the registration.
    virtual std::int32_t registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                        EventHotKeyID id, HotKeyRef& ref) = 0;
    virtual std::int32_t unregisterHotKey(HotKeyRef ref) = 0;
};

HotKeys& hotKeys();
void setHotKeys(std::unique_ptr<HotKeys> replacement);

} // namespace Platform

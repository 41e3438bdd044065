#pragma once

#include "Model/Hotkey.h"
#include "Platform/Accessibility.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyEvents.h"

#include <cstdint>
#include <functional>
#include <optional>

// Hears the talk key anywhere in the system and turns it into press, release, interrupt and
// cancel. A combination is a system hot key; a single modifier held alone is watched through
// the session event tap. While a dictation listens, Esc is a second hot key that cancels it.
// One watcher, owned by the dictation controller, on the main thread.
class HotkeyManager final {
public:
    struct TriggerState {
        bool down = false;
        bool othersHeld = false;
        bool operator==(const TriggerState&) const = default;
    };

    // Hot-key signature 'WSPN' and the ids of the talk key, of Esc, and of a single talk key
    // taken from the application in front.
    static constexpr std::uint32_t signature = 0x5753504E;
    static constexpr std::uint32_t comboId = 1;
    static constexpr std::uint32_t escapeId = 2;
    static constexpr std::uint32_t takenKeyId = 3;

    // The desktop's services the watcher hears keys through.
    struct Services {
        Platform::HotKeys& hotKeys;
        Platform::KeyEvents& keys;
        Platform::Accessibility& accessibility;
    };

    explicit HotkeyManager(Services services) : services(services) {}
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    std::function<void()> onPress;
    std::function<void()> onRelease;
    std::function<void()> onInterrupt;
    std::function<void()> onCancel;

    // Whether a registration logs its outcome every time, or only when it differs from the
    // outcome last logged (a retry that keeps failing).
    enum class Report { always, changes };

    // Makes `key` the talk key; `isListening` says whether the system took it.
    void registerHotkey(const Hotkey& key, Report report = Report::always);
    // Drops the talk key; Esc stays as it is.
    void unregister();
    void registerEscape();
    void unregisterEscape();

    // Whether a key event is the talk key's combination, which the system hands to Tavrin alone.
    bool takesKey(const Platform::KeyEvent& event) const;

    const std::optional<Hotkey>& hotkey() const { return current; }
    bool isListening() const { return listening; }

    // Whether the event `flags` of a modifier event hold the talk key `keyCode` down, and
    // whether another modifier is held with it.
    static TriggerState triggerState(std::uint16_t keyCode, std::uint64_t flags);
    // Event flags as hot-key modifier bits.
    static std::uint32_t carbonModifiers(std::uint64_t flags);

private:
    void installCarbonHandler();
    bool installTap();
    void removeTap();
    void takeFromApps(std::uint16_t keyCode);
    void handleTap(const Platform::KeyEvent& event);
    void tapDisabled(Platform::EventType type);
    void carbonEvent(std::uint32_t id, bool pressed);
    void logOutcome(const QString& line, Report report);

    Services services;
    std::optional<Hotkey> current;
    bool listening = false;
    std::optional<Platform::HotKeys::HotKeyRef> comboRef;
    std::optional<Platform::HotKeys::HotKeyRef> escapeRef;
    std::optional<Platform::HotKeys::HotKeyRef> takenRef;
    bool handlerInstalled = false;
    std::optional<Platform::KeyEvents::TapId> tap;
    bool modifierDown = false;
    bool sawEvent = false;
    QString lastOutcome;
};

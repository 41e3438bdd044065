#pragma once

#include "Platform/HotKeys.h"
#include "Runtime/Visibility.h"

#include <map>
#include <set>
#include <utility>

namespace Platform::Sim {

// Simulated system hot keys. A test presses a registered combination with `press`.
class TAVRIN_EXPORT SimHotKeys : public HotKeys {
public:
    struct Registration {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        EventHotKeyID id;
    };

    // Combinations (key code, hot-key modifiers) another application holds.
    std::set<std::pair<std::uint32_t, std::uint32_t>> heldElsewhere;
    std::map<HotKeyRef, Registration> registrations;
    Handler handler;
    int handlersInstalled = 0;

    std::int32_t installHandler(Handler installed) override;
    std::int32_t registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, EventHotKeyID id,
                                HotKeyRef& ref) override;
    std::int32_t unregisterHotKey(HotKeyRef ref) override;

    // The key with these modifiers goes down or up; answers whether a registration heard it
    // (one of any modifier hears them all).
    bool press(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyEventKind kind);

private:
    HotKeyRef next = 1;
};

} // namespace Platform::Sim

/*
 * Keeps a table of registered hot keys and turns simulated key presses into calls of a single
 * handler. Registering files a key under a new reference, unregistering erases it by that
 * reference, and a press searches the table and hands the handler the id given at registration. A
 * handler must be installed before a press for it to be heard.
 */
#include "Platform/Sim/SimHotKeys.h"

namespace Platform::Sim {

std::int32_t SimHotKeys::installHandler(Handler installed) {
    // Replaces the previous handler; registrations stay.
    handler = std::move(installed);
    ++handlersInstalled;
    return HotKeyStatus::audioNoError;
}

std::int32_t SimHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                        EventHotKeyID id, HotKeyRef& ref) {
    if (heldElsewhere.contains({keyCode, modifiers}))
        return HotKeyStatus::eventHotKeyExistsErr;
    // Modifiers are compared whole, so one key with two different modifier sets can be registered
    // twice.
    for (const auto& [_, held] : registrations)
        if (held.keyCode == keyCode && held.modifiers == modifiers)
            return HotKeyStatus::eventHotKeyExistsErr;
    // `ref` is written only on success, and numbers of erased registrations are not handed out
    // again.
    ref = next++;
    registrations[ref] = {keyCode, modifiers, id};
    return HotKeyStatus::audioNoError;
}

std::int32_t SimHotKeys::unregisterHotKey(HotKeyRef ref) {
    return registrations.erase(ref) ? HotKeyStatus::audioNoError
                                    : HotKeyStatus::eventHotKeyInvalidErr;
}

bool SimHotKeys::press(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyEventKind kind) {
    for (const auto& [_, held] : registrations) {
        // Whether the focus stays changes nothing here, where no window has it.
        const std::uint32_t taken = held.modifiers & ~HotKeyModifier::keepsFocus;
        // A registration with anyModifier matches whatever modifiers are pressed; others need an
        // exact match once keepsFocus is masked out.
        if (held.keyCode == keyCode &&
            (taken == modifiers || taken == HotKeyModifier::anyModifier)) {
            if (handler)
                handler(held.id, kind);
            // True even without a handler. Leaving at the first match also matters because the
            // handler may have changed the table being walked.
            return true;
        }
    }
    return false;
}

} // namespace Platform::Sim

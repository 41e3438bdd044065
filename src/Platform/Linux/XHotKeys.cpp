#include "Platform/Linux/XHotKeys.h"

#include "Platform/Linux/VirtualKeyCodes.h"
#include "Platform/Linux/XConnection.h"

#include <X11/XKBlib.h>
#include <array>
#include <functional>
#include <vector>

namespace Platform::Linux {

namespace {

// Num Lock and Caps Lock change nothing about a hot key.
constexpr std::array<unsigned, 4> lockVariants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned ignoredState = LockMask | Mod2Mask;

// Hot-key modifiers as X modifier masks: Command is the Super key, Option the Alt key.
unsigned xMask(std::uint32_t modifiers) {
    unsigned mask = 0;
    if (modifiers & HotKeyModifier::cmdKey)
        mask |= Mod4Mask;
    if (modifiers & HotKeyModifier::shiftKey)
        mask |= ShiftMask;
    if (modifiers & HotKeyModifier::optionKey)
        mask |= Mod1Mask;
    if (modifiers & HotKeyModifier::controlKey)
        mask |= ControlMask;
    return mask;
}

} // namespace

XHotKeys::XHotKeys() : x(XConnection::shared()) {
    if (!x)
        return;
    // A held key repeats its press only, so a hot key's release is its real release.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x->display(), True, &supported);
    listener = x->addListener([this](XEvent& event) {
        if (event.type == KeyPress || event.type == KeyRelease)
            onKey(event.xkey.keycode, event.xkey.state, event.type == KeyPress);
    });
}

XHotKeys::~XHotKeys() {
    if (!x)
        return;
    x->removeListener(listener);
    for (const auto& [_, held] : grabs)
        release(held);
    XFlush(x->display());
}

std::int32_t XHotKeys::installHandler(Handler installed) {
    handler = std::move(installed);
    return x ? HotKeyStatus::audioNoError : HotKeyStatus::eventInternalErr;
}

void XHotKeys::grab(unsigned keycode, unsigned mask, bool on) {
    for (const unsigned variant : lockVariants) {
        if (on)
            XGrabKey(x->display(), int(keycode), mask | variant, x->root(), False, GrabModeAsync,
                     GrabModeAsync);
        else
            XUngrabKey(x->display(), int(keycode), mask | variant, x->root());
    }
}

void XHotKeys::release(const Grab& held) {
    if (!held.anyModifier)
        grab(held.keycode, held.mask, false);
    else if (held.masks.empty())
        XUngrabKey(x->display(), int(held.keycode), AnyModifier, x->root());
    else
        for (const unsigned mask : held.masks)
            XUngrabKey(x->display(), int(held.keycode), mask, x->root());
}

// Window managers often hold a key with a modifier or two (Alt+Esc, say), which refuses the one
// grab of every state: the key is then taken with each state nobody else holds.
std::int32_t XHotKeys::grabWithAnyModifier(unsigned keycode, Grab& taken) {
    taken.anyModifier = true;
    const auto whole = [&] {
        XGrabKey(x->display(), int(keycode), AnyModifier, x->root(), False, GrabModeAsync,
                 GrabModeAsync);
    };
    if (x->checked(whole) == 0)
        return HotKeyStatus::audioNoError;
    // The eight modifier bits make every state a mask can name.
    constexpr unsigned states = 1U << 8;
    std::vector<std::function<void()>> requests;
    for (unsigned mask = 0; mask < states; ++mask)
        requests.push_back([this, keycode, mask] {
            XGrabKey(x->display(), int(keycode), mask, x->root(), False, GrabModeAsync,
                     GrabModeAsync);
        });
    const std::vector<bool> refused = x->refused(requests);
    for (unsigned mask = 0; mask < states; ++mask)
        if (!refused[mask])
            taken.masks.push_back(mask);
    // Without the bare key nothing is taken.
    if (taken.masks.empty() || taken.masks.front() != 0) {
        if (!taken.masks.empty())
            release(taken);
        return HotKeyStatus::eventHotKeyExistsErr;
    }
    return HotKeyStatus::audioNoError;
}

std::int32_t XHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                      EventHotKeyID id, HotKeyRef& ref) {
    if (!x)
        return HotKeyStatus::eventInternalErr;
    const auto keycode = xKeycodeFor(std::uint16_t(keyCode));
    if (!keycode || keyCode > 0xFFFF)
        return HotKeyStatus::eventHotKeyInvalidErr;
    if (modifiers & HotKeyModifier::anyModifier) {
        Grab taken{*keycode, 0, id, false};
        const std::int32_t status = grabWithAnyModifier(*keycode, taken);
        if (status == HotKeyStatus::audioNoError)
            grabs[ref = next++] = taken;
        return status;
    }
    const unsigned mask = xMask(modifiers);
    for (const auto& [_, held] : grabs)
        if (held.keycode == *keycode && held.mask == mask)
            return HotKeyStatus::eventHotKeyExistsErr;
    const int error = x->checked([&] { grab(*keycode, mask, true); });
    if (error != 0) {
        x->checked([&] { grab(*keycode, mask, false); });
        return error == BadAccess ? HotKeyStatus::eventHotKeyExistsErr : HotKeyStatus::paramErr;
    }
    ref = next++;
    grabs[ref] = {*keycode, mask, id, false};
    return HotKeyStatus::audioNoError;
}

std::int32_t XHotKeys::unregisterHotKey(HotKeyRef ref) {
    const auto found = grabs.find(ref);
    if (found == grabs.end())
        return HotKeyStatus::eventHotKeyInvalidErr;
    const Grab held = found->second;
    grabs.erase(found);
    release(held);
    XFlush(x->display());
    return HotKeyStatus::audioNoError;
}

void XHotKeys::onKey(unsigned keycode, unsigned state, bool press) {
    for (auto& [_, held] : grabs) {
        if (held.keycode != keycode)
            continue;
        // A release counts for the key that went down, whatever modifiers are left by then.
        const bool modifiersMatch = held.anyModifier || (state & ~ignoredState) == held.mask;
        if (press ? held.down || !modifiersMatch : !held.down)
            continue;
        held.down = press;
        if (handler)
            handler(held.id, press ? HotKeyEventKind::pressed : HotKeyEventKind::released);
        return;
    }
}

} // namespace Platform::Linux

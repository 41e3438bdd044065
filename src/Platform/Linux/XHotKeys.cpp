#include "Platform/Linux/XHotKeys.h"

#include "Platform/Linux/VirtualKeyCodes.h"
#include "Platform/Linux/XConnection.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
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

// The XInput extension's opcode, once the server has said it speaks version 2.2 with this
// client; 0 when it does not.
int xinput2(Display* display) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success)
        return 0;
    return opcode;
}

} // namespace

XHotKeys::XHotKeys() : x(XConnection::shared()) {
    if (!x)
        return;
    // A held key repeats its press only, so a hot key's release is its real release.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x->display(), True, &supported);
    xinputOpcode = xinput2(x->display());
    listener = x->addListener([this](XEvent& event) {
        if (event.type == KeyPress || event.type == KeyRelease) {
            onKey(event.xkey.keycode, event.xkey.state, event.type == KeyPress);
            return;
        }
        if (xinputOpcode == 0 || event.type != GenericEvent ||
            event.xcookie.extension != xinputOpcode || !event.xcookie.data)
            return;
        const int type = event.xcookie.evtype;
        if (type != XI_KeyPress && type != XI_KeyRelease)
            return;
        const auto* key = static_cast<const XIDeviceEvent*>(event.xcookie.data);
        onDeviceKey(key->deviceid, unsigned(key->detail), type == XI_KeyPress,
                    key->flags & XIKeyRepeat);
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

void XHotKeys::take(const Grab& held, bool on) {
    for (const unsigned state : held.states) {
        if (on)
            XGrabKey(x->display(), int(held.keycode), state, x->root(), False, GrabModeAsync,
                     GrabModeAsync);
        else
            XUngrabKey(x->display(), int(held.keycode), state, x->root());
    }
}

namespace {

std::vector<XIGrabModifiers> deviceStates(const std::vector<unsigned>& states) {
    std::vector<XIGrabModifiers> modifiers;
    for (const unsigned state : states)
        modifiers.push_back({state == AnyModifier ? int(XIAnyModifier) : int(state), 0});
    return modifiers;
}

} // namespace

void XHotKeys::release(const Grab& held) {
    if (!held.fromDevices) {
        take(held, false);
        return;
    }
    auto modifiers = deviceStates(held.states);
    XIUngrabKeycode(x->display(), XIAllDevices, int(held.keycode), x->root(), int(modifiers.size()),
                    modifiers.data());
}

// Window managers often hold a key with a modifier or two (Alt+Esc, say), which refuses the one
// grab of every state: the key is then taken with each state nobody else holds.
std::int32_t XHotKeys::grabWithAnyModifier(Grab& taken) {
    taken.anyModifier = true;
    const auto whole = [&] {
        XGrabKey(x->display(), int(taken.keycode), AnyModifier, x->root(), False, GrabModeAsync,
                 GrabModeAsync);
    };
    if (x->checked(whole) == 0) {
        taken.states = {AnyModifier};
        return HotKeyStatus::audioNoError;
    }
    // The eight modifier bits make every state a mask can name.
    constexpr unsigned states = 1U << 8;
    std::vector<std::function<void()>> requests;
    for (unsigned mask = 0; mask < states; ++mask)
        requests.push_back([this, keycode = taken.keycode, mask] {
            XGrabKey(x->display(), int(keycode), mask, x->root(), False, GrabModeAsync,
                     GrabModeAsync);
        });
    const std::vector<bool> refused = x->refused(requests);
    for (unsigned mask = 0; mask < states; ++mask)
        if (!refused[mask])
            taken.states.push_back(mask);
    // Without the bare key nothing is taken.
    if (taken.states.empty() || taken.states.front() != 0) {
        take(taken, false);
        return HotKeyStatus::eventHotKeyExistsErr;
    }
    return HotKeyStatus::audioNoError;
}

// A core grab, once its key goes down, takes the keyboard's focus from the window that has it
// until the key is up: the window hears its focus leave and come back, which a terminal passes on
// to its program (ESC [O ESC [I). The states the core grabs could take are grabbed from each
// keyboard device instead, whose press then reaches this client alone and the core keyboard not
// at all, its focus staying where it was. Where that is refused the core grabs stay.
void XHotKeys::takeFromDevices(Grab& taken) {
    if (xinputOpcode == 0)
        return;
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XISetMask(bits.data(), XI_KeyPress);
    XISetMask(bits.data(), XI_KeyRelease);
    XIEventMask mask{XIAllDevices, int(bits.size()), bits.data()};
    auto modifiers = deviceStates(taken.states);
    take(taken, false);
    int failed = 0;
    const int error = x->checked([&] {
        failed = XIGrabKeycode(x->display(), XIAllDevices, int(taken.keycode), x->root(),
                               XIGrabModeAsync, XIGrabModeAsync, False, &mask,
                               int(modifiers.size()), modifiers.data());
    });
    if (error == 0 && failed == 0) {
        taken.fromDevices = true;
        return;
    }
    x->checked([&] {
        XIUngrabKeycode(x->display(), XIAllDevices, int(taken.keycode), x->root(),
                        int(modifiers.size()), modifiers.data());
    });
    take(taken, true);
}

std::int32_t XHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                      EventHotKeyID id, HotKeyRef& ref) {
    if (!x)
        return HotKeyStatus::eventInternalErr;
    const auto keycode = xKeycodeFor(std::uint16_t(keyCode));
    if (!keycode || keyCode > 0xFFFF)
        return HotKeyStatus::eventHotKeyInvalidErr;
    Grab taken{*keycode, xMask(modifiers), id};
    if (modifiers & HotKeyModifier::anyModifier) {
        if (const std::int32_t status = grabWithAnyModifier(taken);
            status != HotKeyStatus::audioNoError)
            return status;
    } else {
        for (const auto& [_, held] : grabs)
            if (held.keycode == taken.keycode && held.mask == taken.mask)
                return HotKeyStatus::eventHotKeyExistsErr;
        for (const unsigned variant : lockVariants)
            taken.states.push_back(taken.mask | variant);
        const int error = x->checked([&] { take(taken, true); });
        if (error != 0) {
            x->checked([&] { take(taken, false); });
            return error == BadAccess ? HotKeyStatus::eventHotKeyExistsErr : HotKeyStatus::paramErr;
        }
    }
    if (modifiers & HotKeyModifier::keepsFocus)
        takeFromDevices(taken);
    ref = next++;
    grabs[ref] = taken;
    XFlush(x->display());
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
        if (held.keycode != keycode || held.fromDevices)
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

// A device's keys come here only while a grab of this client holds the device, which then types
// into no window. At the press of a key taken from the devices the device is let go at once, so
// that it types again; its release then reaches no window either, none having heard it go down.
// A key that went up in between was down for the windows, which never heard it go up: it is
// pressed and released again through XTest, whose press of a key already down they do not hear.
void XHotKeys::onDeviceKey(int device, unsigned keycode, bool press, bool repeat) {
    const Grab* taken = nullptr;
    for (const auto& [_, held] : grabs)
        if (held.fromDevices && held.keycode == keycode)
            taken = &held;
    Display* display = x->display();
    if (press && taken) {
        XIUngrabDevice(display, device, CurrentTime);
        XFlush(display);
        if (!repeat && handler)
            handler(taken->id, HotKeyEventKind::pressed);
        return;
    }
    const std::pair key{device, keycode};
    if (press) {
        unheardPresses.insert(key);
        return;
    }
    int unused = 0;
    if (taken || unheardPresses.erase(key) ||
        !XTestQueryExtension(display, &unused, &unused, &unused, &unused))
        return;
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XFlush(display);
}

} // namespace Platform::Linux

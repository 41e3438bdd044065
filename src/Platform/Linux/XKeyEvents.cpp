#include "Platform/Linux/XKeyEvents.h"

#include "Platform/KeyCodes.h"
#include "Platform/Linux/VirtualKeyCodes.h"
#include "Platform/Linux/XConnection.h"
#include "Runtime/Scheduler.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Platform::Linux {

namespace {

struct ModifierKey {
    std::uint16_t keyCode;
    std::uint64_t flags;
};

// The modifier keys by virtual key code, with their family and device bits; Caps Lock counts
// as a modifier with no bits of its own here.
constexpr std::array<ModifierKey, 9> modifierKeys{{
    {KeyCode::leftCommand, EventFlag::command | EventFlag::leftCommand},
    {KeyCode::rightCommand, EventFlag::command | EventFlag::rightCommand},
    {KeyCode::leftShift, EventFlag::shift | EventFlag::leftShift},
    {KeyCode::rightShift, EventFlag::shift | EventFlag::rightShift},
    {KeyCode::leftOption, EventFlag::option | EventFlag::leftOption},
    {KeyCode::rightOption, EventFlag::option | EventFlag::rightOption},
    {KeyCode::leftControl, EventFlag::control | EventFlag::leftControl},
    {KeyCode::rightControl, EventFlag::control | EventFlag::rightControl},
    {KeyCode::capsLock, 0},
}};

const ModifierKey* modifierOf(std::uint16_t keyCode) {
    for (const auto& key : modifierKeys)
        if (key.keyCode == keyCode)
            return &key;
    return nullptr;
}

// The virtual key code at an X keycode's position; keys with none read as no key of ours.
std::uint16_t virtualKeyFor(unsigned xKeycode) {
    static const auto table = [] {
        std::array<std::uint16_t, 256> codes;
        codes.fill(0xFFFF);
        for (std::uint16_t keyCode = 0; keyCode < 128; ++keyCode)
            if (const auto x = xKeycodeFor(keyCode); x && *x < codes.size())
                codes[*x] = keyCode;
        return codes;
    }();
    return xKeycode < table.size() ? table[xKeycode] : 0xFFFF;
}

int findXtestKeyboard(Display* display) {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    int id = -1;
    for (int i = 0; i < count; ++i)
        if (devices[i].use == XISlaveKeyboard &&
            std::strcmp(devices[i].name, "Virtual core XTEST keyboard") == 0)
            id = devices[i].deviceid;
    XIFreeDeviceInfo(devices);
    return id;
}

} // namespace

XKeyEvents::XKeyEvents() : x(XConnection::shared()) {
    if (!x)
        return;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    xtest = XTestQueryExtension(x->display(), &event, &error, &major, &minor);
    if (XQueryExtension(x->display(), "XInputExtension", &xinputOpcode, &event, &error)) {
        int xiMajor = 2;
        int xiMinor = 2;
        rawEvents = XIQueryVersion(x->display(), &xiMajor, &xiMinor) == Success;
    }
    if (rawEvents)
        xtestKeyboard = findXtestKeyboard(x->display());
}

XKeyEvents::~XKeyEvents() {
    stopListening();
}

// Events are values until posted, so they can be made without a server.
std::optional<EventSource> XKeyEvents::createSource(EventSourceState state) {
    return EventSource{state};
}

std::optional<KeyEvent> XKeyEvents::createKeyboardEvent(const EventSource* source,
                                                        std::uint16_t keyCode, bool keyDown) {
    if (!xKeycodeFor(keyCode))
        return std::nullopt;
    const bool privateState = !source || source->state == EventSourceState::privateState;
    return KeyEvent{keyDown ? EventType::keyDown : EventType::keyUp, keyCode,
                    privateState ? 0 : flagsState(source->state), 0};
}

bool XKeyEvents::fake(unsigned keycode, bool press, std::int64_t tag) {
    if (!XTestFakeKeyEvent(x->display(), keycode, press ? True : False, CurrentTime))
        return false;
    // Only a listening tap hears our keys come back; remembered without one, they would wait
    // for events that never come.
    if (tag != 0 && listener != 0)
        ours.posted(keycode, press, tag, Runtime::scheduler().now());
    return true;
}

// A tagged Command-V is the paste keystroke: the target pastes with Control (and Shift in a
// terminal), where Command would reach the desktop instead, or with Shift+Insert.
std::vector<std::uint16_t> XKeyEvents::pasteKeys(std::uint16_t keyCode) const {
    const bool primary = pasteShortcut == PasteShortcut::primarySelection;
    if (keyCode == KeyCode::v && primary)
        return {KeyCode::help};
    if (keyCode != KeyCode::leftCommand)
        return {keyCode};
    if (primary)
        return {KeyCode::leftShift};
    if (pasteShortcut == PasteShortcut::terminal)
        return {KeyCode::leftControl, KeyCode::leftShift};
    return {KeyCode::leftControl};
}

bool XKeyEvents::post(const KeyEvent& event) {
    if (!xtest)
        return false;
    bool press = event.type == EventType::keyDown;
    if (event.type == EventType::flagsChanged) {
        const auto* modifier = modifierOf(event.keyCode);
        if (!modifier)
            return false;
        press = (event.flags & modifier->flags) == modifier->flags && modifier->flags != 0;
    } else if (event.type != EventType::keyDown && event.type != EventType::keyUp) {
        return false;
    }
    std::vector<std::uint16_t> keys{event.keyCode};
    if (event.sourceUserData != 0)
        keys = pasteKeys(event.keyCode);
    if (!press)
        std::reverse(keys.begin(), keys.end());
    for (const std::uint16_t key : keys) {
        const auto keycode = xKeycodeFor(key);
        if (!keycode || !fake(*keycode, press, event.sourceUserData))
            return false;
    }
    XFlush(x->display());
    return true;
}

std::uint64_t XKeyEvents::heldFlags() const {
    std::uint64_t flags = 0;
    for (const unsigned keycode : held)
        if (const auto* modifier = modifierOf(virtualKeyFor(keycode)))
            flags |= modifier->flags;
    return flags;
}

std::uint64_t XKeyEvents::flagsState(EventSourceState) {
    if (!x)
        return 0;
    std::array<char, 32> keys{};
    XQueryKeymap(x->display(), keys.data());
    std::uint64_t flags = 0;
    for (const auto& modifier : modifierKeys) {
        const auto keycode = xKeycodeFor(modifier.keyCode);
        if (keycode && (keys[*keycode / 8] & (1 << (*keycode % 8))))
            flags |= modifier.flags;
    }
    return flags;
}

bool XKeyEvents::canSeeKey(std::uint16_t keyCode) {
    // The Fn key is handled inside the keyboard and never reaches the X server.
    return keyCode != KeyCode::fn && xKeycodeFor(keyCode).has_value();
}

std::optional<KeyEvents::TapId> XKeyEvents::createTap(std::uint64_t mask, TapCallback callback) {
    if (!rawEvents)
        return std::nullopt;
    if (taps.empty())
        startListening();
    const TapId id = next++;
    taps[id] = {mask, std::move(callback), true};
    return id;
}

void XKeyEvents::enableTap(TapId tap, bool enable) {
    if (auto found = taps.find(tap); found != taps.end())
        found->second.enabled = enable;
}

void XKeyEvents::removeTap(TapId tap) {
    taps.erase(tap);
    if (taps.empty())
        stopListening();
}

void XKeyEvents::startListening() {
    Display* display = x->display();
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XISetMask(bits.data(), XI_RawKeyPress);
    XISetMask(bits.data(), XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, int(bits.size()), bits.data()};
    XISelectEvents(display, x->root(), &mask, 1);
    // The keys already down when listening starts.
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    held.clear();
    for (unsigned keycode = 8; keycode < 256; ++keycode)
        if (keys[keycode / 8] & (1 << (keycode % 8)))
            held.insert(keycode);
    listener = x->addListener([this](XEvent& event) { onEvent(event); });
    XFlush(display);
}

void XKeyEvents::stopListening() {
    if (!x || !listener)
        return;
    x->removeListener(listener);
    listener = 0;
    ours = OwnKeystrokes();
    std::array<unsigned char, 1> none{};
    XIEventMask mask{XIAllMasterDevices, 0, none.data()};
    XISelectEvents(x->display(), x->root(), &mask, 1);
    XFlush(x->display());
}

void XKeyEvents::onEvent(XEvent& event) {
    if (event.type != GenericEvent || event.xcookie.extension != xinputOpcode ||
        !event.xcookie.data)
        return;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const int type = event.xcookie.evtype;
    if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
        const bool repeat = raw->flags & XIKeyRepeat;
        if (!repeat)
            rawKey(unsigned(raw->detail), type == XI_RawKeyPress, raw->sourceid);
    }
}

void XKeyEvents::rawKey(unsigned keycode, bool press, int sourceDevice) {
    const std::int64_t tag =
        ours.claim(keycode, press, sourceDevice == xtestKeyboard, Runtime::scheduler().now());
    if (press)
        held.insert(keycode);
    else
        held.erase(keycode);
    const std::uint16_t keyCode = virtualKeyFor(keycode);
    EventType type = press ? EventType::keyDown : EventType::keyUp;
    if (modifierOf(keyCode))
        type = EventType::flagsChanged;
    const KeyEvent event{type, keyCode, heldFlags(), tag};
    std::vector<TapCallback> hearing;
    for (const auto& [_, tap] : taps)
        if (tap.enabled && (tap.mask & eventMaskBit(type)))
            hearing.push_back(tap.callback);
    for (const auto& callback : hearing)
        callback(event);
}

} // namespace Platform::Linux

#include "Platform/Linux/XKeyEvents.h"

#include "Platform/KeyCodes.h"
#include "Platform/Linux/VirtualKeyCodes.h"
#include "Platform/Linux/XConnection.h"
#include "Platform/ModifierKeys.h"
#include "Runtime/Scheduler.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <array>
#include <cstring>
#include <vector>

namespace Platform::Linux {

namespace {

// The flag bits a modifier key sets while it is down; none for any other key.
std::uint64_t modifierFlags(std::uint16_t keyCode) {
    const auto* key = ModifierKeys::find(keyCode);
    return key ? key->family | key->side : 0;
}

bool isModifier(std::uint16_t keyCode) {
    return ModifierKeys::find(keyCode) != nullptr;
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
    symbols = std::make_unique<XKeySymbols>(x->display());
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

// The key that types what the virtual key types on a US layout, in the layout and group in use;
// a key a layout may leave out is found by its place. A key goes up where it went down, whatever
// the layout has become meanwhile.
std::optional<unsigned> XKeyEvents::keyFor(const KeyEvent& event, bool press) {
    if (!press) {
        if (const auto down = pressedAt.extract(event.keyCode))
            return down.mapped();
        return xKeycodeFor(event.keyCode);
    }
    std::optional<unsigned> keycode;
    if (const auto symbol = usKeysymFor(event.keyCode))
        keycode = isModifier(event.keyCode)
                      ? symbols->keyOf(*symbol)
                      : symbols->keyTyping(*symbol, symbols->modifierMask(event.flags));
    if (!keycode)
        keycode = xKeycodeFor(event.keyCode);
    if (keycode)
        pressedAt[event.keyCode] = *keycode;
    return keycode;
}

bool XKeyEvents::post(const KeyEvent& event) {
    if (!xtest)
        return false;
    bool press = event.type == EventType::keyDown;
    if (event.type == EventType::flagsChanged) {
        if (!isModifier(event.keyCode))
            return false;
        const std::uint64_t bits = modifierFlags(event.keyCode);
        press = bits != 0 && (event.flags & bits) == bits;
    } else if (event.type != EventType::keyDown && event.type != EventType::keyUp) {
        return false;
    }
    const auto keycode = keyFor(event, press);
    if (!keycode || !fake(*keycode, press, event.sourceUserData))
        return false;
    XFlush(x->display());
    return true;
}

// The modifiers are held as locked ones for the moment of the key, not pressed as keys: a layout
// may give a modifier key another action beside (Shift after Ctrl toggles the group with
// grp:ctrl_shift_toggle, a Right Ctrl may be the Compose key), which a locked modifier never
// fires. The lock is taken back in the same batch of requests, so nothing else is typed under it.
bool XKeyEvents::postChord(const KeyChord& chord, std::int64_t tag) {
    const auto symbol = usKeysymFor(chord.keyCode);
    if (!xtest || !symbol)
        return false;
    const unsigned modifiers = symbols->modifierMask(chord.flags);
    const auto keycode = symbols->keyTyping(*symbol, modifiers);
    if (!keycode)
        return false;
    Display* display = x->display();
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const unsigned locked = modifiers & ~unsigned(state.locked_mods);
    XkbLockModifiers(display, XkbUseCoreKbd, locked, locked);
    const bool sent = fake(*keycode, true, tag) && fake(*keycode, false, tag);
    XkbLockModifiers(display, XkbUseCoreKbd, locked, 0);
    XFlush(display);
    return sent;
}

bool XKeyEvents::holdsAsModifier(std::uint16_t keyCode) {
    const auto keycode = xKeycodeFor(keyCode);
    return !x || !keycode || symbols->isModifier(*keycode);
}

std::uint64_t XKeyEvents::heldFlags() const {
    std::uint64_t flags = 0;
    for (const unsigned keycode : held)
        flags |= modifierFlags(virtualKeyFor(keycode));
    return flags;
}

std::uint64_t XKeyEvents::flagsState(EventSourceState) {
    if (!x)
        return 0;
    std::array<char, 32> keys{};
    XQueryKeymap(x->display(), keys.data());
    std::uint64_t flags = 0;
    for (std::uint16_t keyCode = KeyCode::firstModifier; keyCode <= KeyCode::lastModifier;
         ++keyCode) {
        const auto keycode = xKeycodeFor(keyCode);
        if (keycode && (keys[*keycode / 8] & (1 << (*keycode % 8))))
            flags |= modifierFlags(keyCode);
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
    if (isModifier(keyCode))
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

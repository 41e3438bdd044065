/*
 * Turns a keysym into a keycode by asking the X server what each key gives in the current group
 * with the chosen modifiers. Lookups read the keymap afresh, so the next one sees a layout switch
 * or a newly filled spare keycode. When the search fails, keyTyping has the symbol written into
 * the server's keymap, which all clients share, and recorded in spares. The destructor undoes
 * those entries, so the display must still be open then.
 */
#include "Platform/Linux/XKeySymbols.h"

#include "Platform/KeyEvents.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <array>
#include <memory>

namespace Platform::Linux {

namespace {

struct FreeMap {
    void operator()(XkbDescPtr map) const { XkbFreeKeyboard(map, 0, True); }
};

struct FreeModifiers {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

// The keysyms of every keycode in one list, as the core keymap gives them.
struct CoreKeymap {
    int first = 0;
    int last = 0;
    int perKey = 0;
    KeySym* symbols = nullptr;

    explicit CoreKeymap(Display* display) {
        XDisplayKeycodes(display, &first, &last);
        // Both ends count: keycodes 8 to 255 make 248 rows of perKey keysyms.
        symbols = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &perKey);
    }
    ~CoreKeymap() {
        if (symbols)
            XFree(symbols);
    }
    CoreKeymap(const CoreKeymap&) = delete;
    CoreKeymap& operator=(const CoreKeymap&) = delete;

    bool unused(int keycode) const {
        for (int level = 0; level < perKey; ++level)
            if (symbols[(keycode - first) * perKey + level] != NoSymbol)
                return false;
        return true;
    }
};

} // namespace

XKeySymbols::XKeySymbols(Display* display) : display(display) {}

XKeySymbols::~XKeySymbols() {
    giveBack();
}

std::optional<unsigned> XKeySymbols::find(unsigned long keysym, unsigned modifiers) {
    const std::unique_ptr<XkbDescRec, FreeMap> map(
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    XkbStateRec state{};
    if (!map || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    // The group, counted from 0, sits in bits 13 and 14 above the modifiers: Shift (1) in group 1
    // gives 0x2001.
    const unsigned typed = XkbBuildCoreState(modifiers, state.group);
    for (unsigned keycode = map->min_key_code; keycode <= map->max_key_code; ++keycode) {
        KeySym symbol = NoSymbol;
        unsigned consumed = 0;
        if (XkbTranslateKeyCode(map.get(), KeyCode(keycode), typed, &consumed, &symbol) &&
            symbol == keysym)
            return keycode;
    }
    return std::nullopt;
}

std::optional<unsigned> XKeySymbols::keyTyping(unsigned long keysym, unsigned modifiers) {
    KeySym lower = NoSymbol;
    KeySym upper = NoSymbol;
    XConvertCase(keysym, &lower, &upper);
    // A symbol without case has lower equal to upper: for 1 with Shift, where that key types an
    // exclamation mark, the search fails and a spare gets 1 at both levels.
    if (const auto key = find((modifiers & ShiftMask) ? upper : lower, modifiers))
        return key;
    return spareFor(lower, upper);
}

std::optional<unsigned> XKeySymbols::keyOf(unsigned long keysym) {
    return find(keysym, 0);
}

// The highest keycode the keymap leaves unused: the low ones are the keyboard's own keys.
std::optional<unsigned> XKeySymbols::spareFor(unsigned long lower, unsigned long upper) {
    const CoreKeymap keymap(display);
    if (!keymap.symbols)
        return std::nullopt;
    spares.erase(lower);
    for (int keycode = keymap.last; keycode > keymap.first; --keycode) {
        if (!keymap.unused(keycode))
            continue;
        // A plain press gives the first keysym and Shift the second, so one spare serves both
        // cases.
        std::array<KeySym, 2> symbols{lower, upper};
        XChangeKeyboardMapping(display, keycode, int(symbols.size()), symbols.data(), 1);
        spares[lower] = unsigned(keycode);
        return unsigned(keycode);
    }
    return std::nullopt;
}

// A spare keycode the layout has since been changed over is the layout's again.
void XKeySymbols::giveBack() {
    if (spares.empty())
        return;
    const CoreKeymap keymap(display);
    for (const auto& [symbol, keycode] : spares) {
        // A row starts at its keycode's offset: keycode 250 with first 8 and perKey 7 starts at
        // (250 - 8) * 7 = 1694.
        if (!keymap.symbols ||
            keymap.symbols[(int(keycode) - keymap.first) * keymap.perKey] != KeySym(symbol))
            continue;
        std::array<KeySym, 2> none{NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display, int(keycode), int(none.size()), none.data(), 1);
    }
    spares.clear();
    XFlush(display);
}

unsigned XKeySymbols::modifierMask(std::uint64_t flags) {
    unsigned mask = 0;
    if (flags & EventFlag::control)
        mask |= ControlMask;
    if (flags & EventFlag::shift)
        mask |= ShiftMask;
    // Control and Shift have fixed bits, but the keymap decides which Alt and Super get; one bound
    // to no modifier adds 0.
    if (flags & EventFlag::option)
        mask |= XkbKeysymToModifiers(display, XK_Alt_L);
    if (flags & EventFlag::command)
        mask |= XkbKeysymToModifiers(display, XK_Super_L);
    return mask;
}

bool XKeySymbols::isModifier(unsigned keycode) {
    const std::unique_ptr<XModifierKeymap, FreeModifiers> map(XGetModifierMapping(display));
    // With no map to read, every key counts as a modifier.
    if (!map)
        return true;
    // Eight modifiers have max_keypermod slots each; empty slots hold 0, which is no valid
    // keycode.
    for (int index = 0; index < 8 * map->max_keypermod; ++index)
        if (map->modifiermap[index] == keycode)
            return true;
    return false;
}

} // namespace Platform::Linux

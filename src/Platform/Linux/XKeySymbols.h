#pragma once

#include <cstdint>
#include <map>
#include <optional>

struct _XDisplay;

namespace Platform::Linux {

// The keys of the layout and group in use, found by what they type. A symbol no key types (a
// Latin letter on a Cyrillic layout) is given to a spare keycode, one no key of the layout uses,
// and kept there while this object lives: an application reads a key's symbol from the keymap
// when it handles the key, which may be long after the key went out (an application stopped
// across a paste), so the symbol must not be taken back from under it.
class XKeySymbols {
public:
    explicit XKeySymbols(_XDisplay* display);
    ~XKeySymbols();
    XKeySymbols(const XKeySymbols&) = delete;
    XKeySymbols& operator=(const XKeySymbols&) = delete;

    // The key that types `keysym` (its upper case where `modifiers` hold Shift) with `modifiers`
    // in the group in use, or a spare key given it; nothing where neither can be had.
    std::optional<unsigned> keyTyping(unsigned long keysym, unsigned modifiers);
    // The key that types `keysym` unmodified in the group in use, if one does.
    std::optional<unsigned> keyOf(unsigned long keysym);
    // The X modifier bits of event flags' families.
    unsigned modifierMask(std::uint64_t flags);
    // Whether the keymap makes the key a modifier.
    bool isModifier(unsigned keycode);

private:
    std::optional<unsigned> find(unsigned long keysym, unsigned modifiers);
    std::optional<unsigned> spareFor(unsigned long lower, unsigned long upper);
    void giveBack();

    _XDisplay* display;
    // The spare keycodes given a symbol, by that symbol (lower case).
    std::map<unsigned long, unsigned> spares;
};

} // namespace Platform::Linux

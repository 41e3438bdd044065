#pragma once

#include <cstdint>

// The modifier keys by virtual key code, with the flag bits each sets while it is down: its
// family's (Shift, Control, Option, Command, Fn) and, for a key the keyboard has on both sides,
// its side's device bit. Caps Lock is a modifier key that sets neither.
namespace Platform::ModifierKeys {

struct Key {
    std::uint16_t keyCode;
    std::uint64_t family;
    std::uint64_t side;
};

// The modifier key at `keyCode`, or null for any other key.
const Key* find(std::uint16_t keyCode);
// The device bits of both sides of `keyCode`'s family; 0 for a key without sides.
std::uint64_t bothSides(std::uint16_t keyCode);

} // namespace Platform::ModifierKeys

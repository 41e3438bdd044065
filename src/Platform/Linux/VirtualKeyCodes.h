#pragma once

#include "Runtime/Visibility.h"

#include <cstdint>
#include <optional>

namespace Platform::Linux {

// The X keycode (evdev numbering) of the key that sits where the platform's virtual key code
// puts it on an Apple keyboard; nothing for keys a PC keyboard lacks (Fn).
std::optional<unsigned> xKeycodeFor(std::uint16_t keyCode);
// The virtual key code of the key at an X keycode; nothing for keys an Apple keyboard lacks.
TAVRIN_EXPORT std::optional<std::uint16_t> keyCodeForX(unsigned xKeycode);
// What the key types unshifted on a US layout, as an X keysym: the symbol a posted key is found by
// in the layout in use. Nothing for the keys found by their place alone (the keypad, volume).
std::optional<unsigned long> usKeysymFor(std::uint16_t keyCode);

} // namespace Platform::Linux

#pragma once

#include <cstdint>
#include <optional>

namespace Platform {

// The virtual key code of the key a window-system key event names by its native scan code
// (the X keycode); nothing for a key we have no code for or an event without a scan code.
std::optional<std::uint16_t> keyCodeForScanCode(std::uint32_t scanCode);

} // namespace Platform

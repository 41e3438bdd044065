#include "Platform/NativeKeys.h"

#include "Platform/Linux/VirtualKeyCodes.h"

namespace Platform {

// The simulated desktop numbers its keys as X does, so both backends share the table.
std::optional<std::uint16_t> keyCodeForScanCode(std::uint32_t scanCode) {
    if (scanCode == 0)
        return std::nullopt;
    return Linux::keyCodeForX(scanCode);
}

} // namespace Platform

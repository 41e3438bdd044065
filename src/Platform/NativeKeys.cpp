/*
 * Leaves the translation of scan codes to the backend, but answers 0 itself with nothing.
 */
#include "Platform/NativeKeys.h"

#include "Platform/BackendCalls.h"

namespace Platform {

std::optional<std::uint16_t> keyCodeForScanCode(std::uint32_t scanCode) {
    if (scanCode == 0)
        return std::nullopt;
    return backendCalls().keyCodeForXKeycode(scanCode);
}

} // namespace Platform

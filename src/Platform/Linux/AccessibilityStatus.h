#pragma once

#include <optional>

namespace Platform::Linux {

// The accessibility bus's one switch for whole trees: "IsEnabled" of org.a11y.Status, which
// toolkits read to decide whether to expose themselves. "ScreenReaderEnabled" is never touched:
// on some desktops turning it on starts the screen reader.
namespace AccessibilityStatus {

// Nothing when the bus does not answer.
std::optional<bool> isEnabled();
// Whether the bus took the value.
bool setEnabled(bool enabled);

} // namespace AccessibilityStatus

} // namespace Platform::Linux

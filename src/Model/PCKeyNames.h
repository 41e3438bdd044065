#pragma once

#include "Model/Hotkey.h"

#include <QString>
#include <cstdint>

// Keys as a PC keyboard prints them, for everything shown to people: "Right Ctrl",
// "Ctrl+Shift+D". Stored values keep the key codes and flag bits.
namespace PCKeyNames {

// One key by its virtual key code: "Right Alt", "Return", "F5", or the layout's character.
QString key(std::uint16_t keyCode);
// The talk key: a modifier held alone by its key name, a combination as
// "Ctrl+Alt+Shift+Super+KEY" with the modifiers in that order.
QString display(const Hotkey& hotkey);

} // namespace PCKeyNames

#pragma once

#include "Settings/Hotkey.h"

#include <QString>
#include <cstdint>

// Keys as people with PC keyboards name them: "Right Ctrl", "Ctrl+Shift+Space". The stored
// talk key and the log keep the platform's glyphs; these names are for what people read.
namespace PCKeyNames {

QString name(const Hotkey& hotkey);
// A single key: "Return", "F1", "Right Alt", or the layout's character.
QString keyName(std::uint16_t keyCode);
// "Fn 🌐" when a font can draw the globe, else "Fn".
QString fnName();

} // namespace PCKeyNames

#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace Platform {

// The current keyboard layout's translation of a virtual key code (the platform's key codes:
// 0 is the A key of a U.S. keyboard) into the characters printed on that key.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // What the key types with no modifier down, as shown on the key (at most 4 UTF-16 units);
    // empty when the layout gives it no printable character. The layout is consulted on every
    // call, so a change of layout shows at once.
    virtual QString displayCharacters(std::uint16_t keyCode) = 0;
};

KeyboardLayout& keyboardLayout();
void setKeyboardLayout(std::unique_ptr<KeyboardLayout> replacement);

// The characters of the U.S. layout, the simulated layout's own.
QString usLayoutCharacters(std::uint16_t keyCode);

} // namespace Platform

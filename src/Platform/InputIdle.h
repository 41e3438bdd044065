#pragma once

#include <memory>

namespace Platform {

// How long the keyboard and mouse have been idle at the hardware level, where synthetic input
// counts as well: input the program posts itself resets it like the user's.
class InputIdle {
public:
    virtual ~InputIdle() = default;

    // Seconds since the last input event of any kind.
    virtual double secondsSinceLastEvent() = 0;
};

InputIdle& inputIdle();
void setInputIdle(std::unique_ptr<InputIdle> replacement);

} // namespace Platform

#pragma once

#include "Model/PillStyle.h"

#include <array>
#include <optional>

// The face's voice gate, glance and level smoothing, the glasses' names, and the rules of the
// set-up window's practice box, checked against the real code.
namespace SelfTests {

// "--facetest": true when every check passed.
bool faceTest();
// "--trytest": true when every check passed.
bool tryItTest();

// The three 0-255 channel values of a colour, each component × 255 rounded half away from zero;
// nothing when a component is not a finite number, so a comparison with it fails.
std::optional<std::array<int, 3>> bytes(const RGB& color);

} // namespace SelfTests

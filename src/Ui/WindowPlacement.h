#pragma once

#include "Platform/Screens.h"

#include <optional>

// Decides on which screen windows appear and brings them forward.
namespace WindowPlacement {

// Windows are shown fully transparent, ignoring the mouse and behind the others, so that they
// can be captured to a file unseen.
extern bool invisible;
// A preview runs: presenting neither activates the application nor makes the window key, and
// previews go to a screen other than the one under the pointer.
extern bool previewMode;

// The screen under the mouse pointer, else the main screen.
std::optional<Platform::Screen> activeScreen();
// Places the window on the active screen when it is not well on it (or always with
// `recenter`), and shows it.
void present(Platform::Window& window, bool recenter);

} // namespace WindowPlacement

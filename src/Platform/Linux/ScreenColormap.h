#pragma once

#include "Runtime/Visibility.h"

class QCoreApplication;

namespace Platform::Linux {

// Qt makes a colour map of its own for every X window, even one of the screen's default visual.
// Programs that rebuild the screen window by window, as `xwd -root` does, group windows by visual
// and colour map and read a window lying wholly inside another of its group through the one
// below, whose covered part the X server hands out blank: a popup or dialog over the settings
// window came out black, or see-through under a compositing manager. So windows of the default
// visual take the screen's default colour map, as other clients' windows do; translucent windows
// keep theirs, which must match their visual.
namespace ScreenColormap {

// Mends the windows `application` has and watches for every one it makes from now on. Does
// nothing outside Qt's X11 platform.
TAVRIN_EXPORT void install(QCoreApplication& application);

} // namespace ScreenColormap

} // namespace Platform::Linux

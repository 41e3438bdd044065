#pragma once

#include "Runtime/Visibility.h"

#include <memory>

class QCoreApplication;

namespace Platform {

class SettingsStore;

// Offers the backends' makers of every service of this folder, and of its `BackendCalls`, to the
// program's registry (`Runtime::services()`). The program's start calls it once, before anything
// uses a service.
TAVRIN_EXPORT void installServices();

// What the top of the program takes from the backends themselves, defined in Services.cpp: only
// the top links the library that chooses them.

// A fresh, empty suite of its own that lives in memory alone, for a run that must leave no
// settings file behind.
TAVRIN_EXPORT std::shared_ptr<SettingsStore> scratchDefaults();
// Keeps the application's event loop off GLib's default main context, which the Linux
// accessibility service runs on a thread of its own. Call before the application object is made.
TAVRIN_EXPORT void reserveMainContextForAccessibility();
// Every window the application opens shows to programs that capture the screen as it draws
// itself, also over another window of ours. Call once, as soon as the application object exists.
TAVRIN_EXPORT void prepareWindows(QCoreApplication& application);
// Whether the X display that DISPLAY names takes a client. Asked before the application object
// exists, since Qt ends the process on a display it cannot open.
TAVRIN_EXPORT bool displayAnswers();

} // namespace Platform

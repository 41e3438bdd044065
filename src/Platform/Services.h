#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class QCoreApplication;
class QString;
class QWidget;

namespace Platform {

class Clipboard;
class SettingsStore;
class Window;

// What the interfaces take from the backend in use beyond a service's slot. Services.cpp, in the
// library that chooses the backends, fills it in as that library loads.
struct BackendCalls {
    // A settings suite: in memory on the simulated desktop, else a file (the application's own
    // when `standard`) that `inMemory` only reads.
    std::shared_ptr<SettingsStore> (*openSettingsSuite)(const QString& name, bool standard,
                                                        bool inMemory) = nullptr;
    // The primary selection, a second clipboard of the backend's.
    std::unique_ptr<Clipboard> (*makePrimarySelection)() = nullptr;
    // The simulated desktop numbers its keys as X does, so both backends share this table.
    std::optional<std::uint16_t> (*keyCodeForXKeycode)(std::uint32_t xKeycode) = nullptr;
    // A Qt window on either desktop, for the simulated one shows real windows too.
    std::unique_ptr<Window> (*windowFor)(QWidget* widget) = nullptr;
};

inline BackendCalls& backendCalls() {
    static BackendCalls calls;
    return calls;
}

// What the top of the program takes from the backends themselves, defined in Services.cpp: only
// the top links the library that chooses them.

// A fresh, empty suite of its own that lives in memory alone, for a run that must leave no
// settings file behind.
std::shared_ptr<SettingsStore> scratchDefaults();
// Keeps the application's event loop off GLib's default main context, which the Linux
// accessibility service runs on a thread of its own. Call before the application object is made.
void reserveMainContextForAccessibility();
// Every window the application opens shows to programs that capture the screen as it draws
// itself, also over another window of ours. Call once, as soon as the application object exists.
void prepareWindows(QCoreApplication& application);
// Whether the X display that DISPLAY names takes a client. Asked before the application object
// exists, since Qt ends the process on a display it cannot open.
bool displayAnswers();

} // namespace Platform

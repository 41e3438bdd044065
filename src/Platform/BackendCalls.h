#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class QString;
class QWidget;

namespace Platform {

class Clipboard;
class SettingsStore;
class Window;

// What the interfaces take from the backend in use beyond a service's slot, made by the library
// that chooses the backends as any service is (`installServices` in Services.h).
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

BackendCalls& backendCalls();

} // namespace Platform

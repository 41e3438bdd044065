#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class QString;

namespace Platform {

class SettingsStore;

// What the interfaces that are not a single slot take from the backend in use, defined in
// Services.cpp with the rest.

// A settings suite: in memory on the simulated desktop, else a file (the application's own when
// `standard`) that `inMemory` only reads.
std::shared_ptr<SettingsStore> openSettingsSuite(const QString& name, bool standard, bool inMemory);
// The simulated desktop numbers its keys as X does, so both backends share this table.
std::optional<std::uint16_t> keyCodeForXKeycode(std::uint32_t xKeycode);

} // namespace Platform

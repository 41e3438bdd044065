#pragma once

#include <QString>
#include <optional>

namespace Runtime {

// Whether anything stands at `path`, a link that leads nowhere included.
bool present(const QString& path);

// Moves what stands at `path` (a file, a folder, a link itself) to a name beside it that nothing
// holds yet: `why` and the time in seconds, and a number after it when an earlier one was set
// aside within the same second. A rename never replaces what is there, so a name taken in
// between is passed over, not overwritten. The name it now has, or nothing when it could not be
// moved.
std::optional<QString> setAside(const QString& path, const QString& why);

} // namespace Runtime

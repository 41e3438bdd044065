#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

// What stands at a path where a file was expected, in the words the log uses.
namespace Speech::Linux::FileKind {

// "a folder", "a named pipe", "a link", "a socket" or "a device": what a mode that is no regular
// file's makes it.
QString of(mode_t mode);

// What is wrong with `name` at `path`, links followed, for a model that needs it there as a
// file: "NAME is missing", or "NAME is a folder, not a file", ...; nothing for a regular file.
std::optional<QString> notAFile(const QString& name, const QString& path);

} // namespace Speech::Linux::FileKind

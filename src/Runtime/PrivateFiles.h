#pragma once

#include <QString>
#include <optional>
#include <sys/stat.h>

// The user's own files (settings with the vocabulary and learned words, the log) are readable
// by the user alone: files 0600 in folders 0700, whatever the umask says. Closing takes away
// what others may do and never gives the user more than the file's mode gave.
namespace Runtime::PrivateFiles {

// Makes `folder` (and any missing folder above it) and closes `folder` itself to others.
bool makeFolder(const QString& folder);
// Why a regular file is not one of the user's own, for a person: "a file of another user", or
// "a file that has another name as well" (a hard link, which may be any file of the user's).
// Nothing when it is the user's and has this one name.
std::optional<QString> notOwn(const struct stat& file);
// Closes a file of the user's own to others; any other is left as it is.
void restrict(const QString& path);
// Closes the settings, state and data folders and the files directly inside the first two, as
// versions that left them open to others wrote them.
void mend();

} // namespace Runtime::PrivateFiles

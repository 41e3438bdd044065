#pragma once

#include <QString>

// The user's own files (settings with the vocabulary and learned words, the log) are readable
// by the user alone: files 0600 in folders 0700, whatever the umask says. Closing takes away
// what others may do and never gives the user more than the file's mode gave.
namespace Runtime::PrivateFiles {

// Makes `folder` (and any missing folder above it) and closes `folder` itself to others.
bool makeFolder(const QString& folder);
// Closes a file to others.
void restrict(const QString& path);
// Closes the settings, state and data folders and the files directly inside the first two, as
// versions that left them open to others wrote them.
void mend();

} // namespace Runtime::PrivateFiles

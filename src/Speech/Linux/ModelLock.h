#pragma once

#include <QLockFile>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// The locks that processes share over a model folder and its downloads.
namespace Speech::Linux::ModelLock {

// Why no lock can be kept at `path`: something other than a regular file is there. A folder is
// never taken and never goes stale, and reading a named pipe to learn its holder never returns,
// so QLockFile would wait on either for ever. Nothing when the path is free or holds a file.
std::optional<QString> refusal(const QString& path);

// A lock taken, or why it was not.
struct Taken {
    std::unique_ptr<QLockFile> lock;
    QString why;
    bool stopped = false; // the application is quitting, and waits for no lock
};

// Takes the lock at `path`, waiting at most `limit` for another holder to let it go; when it is
// refused or still held after the limit, the log says so and `why` tells the caller. A holder
// this process has already waited `limit` for is not waited for again while it holds the lock.
// Once the application quits, a wait ends at once and none starts.
Taken take(const QString& path, std::chrono::milliseconds limit);

// The application is quitting: every wait for a lock ends now, so that no work it does holds
// the quit up.
void stopWaits();

} // namespace Speech::Linux::ModelLock

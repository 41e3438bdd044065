#pragma once

#include <QByteArray>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace Platform {

// What the kernel says of another process.
class Processes {
public:
    virtual ~Processes() = default;

    // The parent's process id from the process's BSD information; nothing when it cannot be read.
    virtual std::optional<pid_t> parentProcessIdentifier(pid_t pid) = 0;
    // The process's argument area: the argument count (4 bytes, native order), the executable
    // path and its zero byte, zero padding, then each argument with its zero byte. Nothing when
    // it cannot be read.
    virtual std::optional<QByteArray> argumentArea(pid_t pid) = 0;
    // Whether the process is stopped (by a signal, or traced); false when it cannot be told.
    virtual bool stopped(pid_t pid) = 0;
};

Processes& processes();
void setProcesses(std::unique_ptr<Processes> replacement);

} // namespace Platform

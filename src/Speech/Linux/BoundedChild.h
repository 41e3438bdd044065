#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

namespace Platform::Linux::BoundedChild {

struct Limits {
    std::chrono::milliseconds time;
    qint64 memory = 0; // bytes of address space (of allocations, under the address sanitiser)
};

// How a child ended, and the last line it wrote to each of its outputs.
struct Outcome {
    enum class Ending { exited, signalled, timedOut, stopped };
    Ending ending = Ending::exited;
    int code = 0; // the exit status, or the signal
    QString lastLine;
    QString lastError;

    bool succeeded() const { return ending == Ending::exited && code == 0; }
};

// Runs `program` with `arguments` in a process group of its own, with no input, within the
// limits: past its time it is killed, and an allocation past its memory fails inside it. Its
// descendants end with it. Blocks until it has ended; call it off the main thread.
Outcome run(const QString& program, const QStringList& arguments, const Limits& limits);

// Kills every child still running, which then ends as `stopped`; a quitting application waits
// for no child.
void stopAll();

} // namespace Platform::Linux::BoundedChild

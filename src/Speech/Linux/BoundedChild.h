#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <optional>
#include <poll.h>
#include <sys/types.h>

namespace Speech::Linux::BoundedChild {

// How a child ended, and the last line it wrote to each of its outputs, as readable text of at
// most `readableLength` characters (a long line by its beginning); of its errors, the sanitiser's
// summary where a sanitiser stopped it. A child ends by a signal only from outside or by its own
// fault: its bounds fail its allocations and its time limits end it as timed out. One held from
// outside (stopped by a signal or a debugger, and given no processor time) is ended as held as
// soon as a wait on it finds it so, or when its time has passed.
struct Outcome {
    enum class Ending { exited, signalled, timedOut, stopped, held };
    Ending ending = Ending::exited;
    int code = 0; // the exit status, or the signal
    QString lastLine;
    QString lastError;
    // The system ended a process for want of memory since the child was last found running, as
    // it started or as a request was written to it.
    bool memoryRanOut = false;

    bool succeeded() const { return ending == Ending::exited && code == 0; }
};

inline constexpr qsizetype readableLength = 400;

// What a child wrote, as text a person can read: UTF-8, without terminal escapes or control
// characters, white space made single, and at most `readableLength` characters, a longer text
// cut short with an ellipsis.
QString readable(const QByteArray& bytes);

// `program` run with `arguments` in a process group of its own: what is written goes to its input,
// its output is read a line at a time, and every wait on it ends by a deadline. An allocation
// past `memory` (bytes of address space; of allocations, under the address sanitiser) fails
// inside it. It ends, with its descendants, when it is ended or destroyed. Use it from one thread
// at a time, off the main thread.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, qint64 memory);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Whether all of `bytes` reached its input before the deadline; false once it has ended or
    // is held from outside.
    bool write(const QByteArray& bytes, const QDeadlineTimer& deadline);
    // Its next line of output, without the line break; nothing once its output is closed, when
    // the deadline passes first or when it is found held from outside.
    std::optional<QByteArray> readLine(const QDeadlineTimer& deadline);
    // Closes its input, waits until the deadline for it to end, kills it and whatever it
    // started, and tells how it ended: held when it was found held from outside, timed out when
    // the deadline passed, here or in an earlier wait.
    Outcome end(const QDeadlineTimer& deadline);

private:
    bool readSome(const QDeadlineTimer& deadline);
    int await(pollfd* fds, nfds_t count, const QDeadlineTimer& deadline);
    bool heldFromOutside();

    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int errors = -1;
    QByteArray pending; // output read past the last line given
    QByteArray lastLine;
    QByteArray errorTail;
    qint64 memoryKillsSeen = -1; // the system's count of them when it was last found running
    // Its processor time when it was last found stopped; nothing when it was not.
    std::optional<qint64> stoppedTicks;
    bool late = false;
    bool held = false;
    std::optional<Outcome> ended;
};

// Kills every child still running, which then ends as `stopped`, and starts none from then on:
// the application is quitting and waits for no child.
void stopAll();

} // namespace Speech::Linux::BoundedChild

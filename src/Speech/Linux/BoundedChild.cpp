#include "Speech/Linux/BoundedChild.h"

#include "Runtime/Regex.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Speech::Linux::BoundedChild {

namespace {

// The children running now, by process group, so a quit can end them.
struct Running {
    std::mutex lock;
    std::set<pid_t> groups;
    std::set<pid_t> stopped;
    bool quitting = false;
};

Running& running() {
    static Running children;
    return children;
}

// The address sanitiser reserves terabytes of address space for its shadow memory, so a limit on
// the address space would end every child at its start: there the sanitiser keeps the limit
// instead, failing any one allocation past it as the address-space limit would, and ending the
// child once its resident memory passes it. The child's leaks are no one's concern: it ends at
// once.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitised = true;
#else
constexpr bool sanitised = false;
#endif

// The environment as it is, with the sanitiser's limit added where it keeps the limit.
std::vector<QByteArray> environmentFor(qint64 memory) {
    std::vector<QByteArray> variables;
    QByteArray sanitiserOptions;
    for (char** variable = environ; *variable; ++variable) {
        const QByteArray entry(*variable);
        if (sanitised && entry.startsWith("ASAN_OPTIONS="))
            sanitiserOptions = entry.mid(13) + ":";
        else
            variables.push_back(entry);
    }
    const QByteArray megabytes = QByteArray::number(memory >> 20);
    if (sanitised)
        variables.push_back("ASAN_OPTIONS=" + sanitiserOptions +
                            "detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=" +
                            megabytes + ":hard_rss_limit_mb=" + megabytes);
    return variables;
}

std::vector<char*> pointersTo(std::vector<QByteArray>& strings) {
    std::vector<char*> pointers;
    for (auto& string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void becomeChild(pid_t parent, const char* program, char* const* argv,
                              char* const* envp, int input, int output, int errors, qint64 memory) {
    ::setpgid(0, 0);
    // A child whose parent has gone, even before it asked to follow it, ends at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(errors, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!sanitised) {
        const rlimit bound{rlim_t(memory), rlim_t(memory)};
        ::setrlimit(RLIMIT_AS, &bound);
    }
    ::execve(program, argv, envp);
    ::_exit(127);
}

// The last line of what was written, of its last few kilobytes, that says anything readable.
QString lastLineOf(const QByteArray& tail) {
    const auto lines = tail.split('\n');
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (const QString said = readable(*line); !said.isEmpty())
            return said;
    return {};
}

// A sanitiser that stops a child ends its report with a line of its own ("==9261==ABORTING"):
// the summary before it says why.
QString lastErrorOf(const QByteArray& tail) {
    const auto summary = tail.lastIndexOf("\nSUMMARY: ");
    if (summary < 0)
        return lastLineOf(tail);
    const auto end = tail.indexOf('\n', summary + 1);
    return readable(tail.mid(summary + 1, end < 0 ? -1 : end - summary - 1));
}

constexpr qsizetype tailKept = 4096;

void keepTail(QByteArray& tail, const char* bytes, qsizetype count) {
    tail.append(bytes, count);
    if (tail.size() > tailKept)
        tail.remove(0, tail.size() - tailKept);
}

// How often a wait on the child looks whether it is held from outside, in milliseconds.
constexpr int lookEvery = 100;

// What the system tells of a process: its state and the processor time it has had, in clock
// ticks.
struct Seen {
    char state = 0;
    qint64 ticks = 0;
};

// Nothing once it is gone.
std::optional<Seen> seen(pid_t pid) {
    QFile stat("/proc/" + QString::number(pid) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // Its program's name, in brackets, may hold anything: the fields follow the last bracket,
    // the state first, the user and system times the twelfth and thirteenth after it.
    const auto named = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(named + 2).split(' ');
    if (named < 0 || fields.size() < 13 || fields[0].isEmpty())
        return std::nullopt;
    return Seen{fields[0][0], fields[11].toLongLong() + fields[12].toLongLong()};
}

// Stopped by a signal (a job-control stop) or by a debugger.
bool stopped(const std::optional<Seen>& process) {
    return process && (process->state == 'T' || process->state == 't');
}

// Waits, until the deadline, for the child to end, leaving it unreaped: while it is a zombie its
// process group cannot be another's. Whether it ended.
bool endedBy(pid_t child, const QDeadlineTimer& deadline) {
    constexpr int step = 10;
    for (;;) {
        siginfo_t ended{};
        const int done = ::waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT);
        if ((done == 0 && ended.si_pid == child) || (done < 0 && errno != EINTR))
            return true;
        if (deadline.hasExpired())
            return false;
        ::poll(nullptr, 0, step);
    }
}

int reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// How many processes the system has ended for want of memory since it started; -1 where it does
// not say.
qint64 memoryKills() {
    QFile status(QStringLiteral("/proc/vmstat"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArrayLiteral("oom_kill ");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).toLongLong();
    return -1;
}

void closing(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

QString readable(const QByteArray& bytes) {
    // Terminal escapes: colours and cursor moves (CSI), and the few of two bytes.
    static const Regex escapes(u"\\x1b(\\[[0-?]*[ -/]*[@-~]|[@-Z\\\\-_])");
    QString text = escapes.replaced(QString::fromUtf8(bytes), QString());
    for (QChar& character : text)
        if (character.category() == QChar::Other_Control)
            character = ' ';
    text = text.simplified();
    if (text.size() > readableLength)
        text = text.left(readableLength - 1).trimmed() + QChar(0x2026);
    return text;
}

Child::Child(const QString& program, const QStringList& arguments, qint64 memory) {
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> argumentBytes{path};
    for (const auto& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    auto argv = pointersTo(argumentBytes);
    auto environment = environmentFor(memory);
    auto envp = pointersTo(environment);
    // A socket for its input, so that writing to a child that has ended fails instead of
    // raising SIGPIPE.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 ||
        ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd >= 0)
                ::close(fd);
        ended = Outcome{Outcome::Ending::exited, 127, {}, "no pipe for the child"};
        return;
    }
    std::lock_guard guard(running().lock);
    if (running().quitting) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        ended = Outcome{Outcome::Ending::stopped};
        return;
    }
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0)
        becomeChild(parent, path.constData(), argv.data(), envp.data(), in[1], out[1], err[1],
                    memory);
    for (int fd : {in[1], out[1], err[1]})
        ::close(fd);
    input = in[0];
    output = out[0];
    errors = err[0];
    if (pid < 0) {
        closing(input);
        closing(output);
        closing(errors);
        ended = Outcome{Outcome::Ending::exited, 127, {}, "the child could not be started"};
        return;
    }
    memoryKillsSeen = memoryKills();
    ::fcntl(input, F_SETFL, ::fcntl(input, F_GETFL) | O_NONBLOCK);
    // Set here too: a kill must reach the group even before the child has made it.
    ::setpgid(pid, pid);
    running().groups.insert(pid);
}

Child::~Child() {
    if (!ended)
        end(QDeadlineTimer(0));
}

// Held from outside: found stopped twice in a row, with no processor time between, so not merely
// passing through a stop (a tracer's, at each of its calls).
bool Child::heldFromOutside() {
    const auto now = seen(pid);
    if (!stopped(now)) {
        stoppedTicks.reset();
        return false;
    }
    const bool still = stoppedTicks == now->ticks;
    stoppedTicks = now->ticks;
    return still;
}

// Polls until one of `fds` is ready or the deadline passes, looking at the child between
// slices of the wait: a child held from outside answers nothing however long it is waited for.
// 0 when the deadline passed or the child is held.
int Child::await(pollfd* fds, nfds_t count, const QDeadlineTimer& deadline) {
    for (;;) {
        const qint64 left = deadline.remainingTime();
        const int ready =
            ::poll(fds, count, left < 0 ? lookEvery : int(std::min<qint64>(left, lookEvery)));
        if (ready != 0 || deadline.hasExpired())
            return ready;
        if (heldFromOutside()) {
            held = true;
            return 0;
        }
    }
}

bool Child::write(const QByteArray& bytes, const QDeadlineTimer& deadline) {
    if (held)
        return false;
    // Counted before the child is found running: a process the system ends for want of memory
    // after the count may be this one, any before it was not.
    if (const qint64 kills = memoryKills(); input >= 0 && !endedBy(pid, QDeadlineTimer(0)))
        memoryKillsSeen = kills;
    qsizetype sent = 0;
    while (input >= 0 && sent < bytes.size()) {
        const auto count = ::send(input, bytes.constData() + sent, std::size_t(bytes.size() - sent),
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            sent += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN && !deadline.hasExpired()) {
            pollfd writable{input, POLLOUT, 0};
            if (await(&writable, 1, deadline) >= 0 && !held)
                continue;
        }
        late = late || deadline.hasExpired() || held;
        return false;
    }
    return input >= 0;
}

// Reads what either output has until the deadline; false when it passed first or the child is
// held from outside.
bool Child::readSome(const QDeadlineTimer& deadline) {
    if (deadline.hasExpired() || held)
        return false;
    pollfd open[2]{{output, POLLIN, 0}, {errors, POLLIN, 0}};
    const int ready = await(open, 2, deadline);
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        if (open[i].fd < 0 || !(open[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const auto count = ::read(open[i].fd, buffer, sizeof buffer);
        if (count > 0 && i == 0)
            pending.append(buffer, count);
        else if (count > 0)
            keepTail(errorTail, buffer, count);
        else if (count == 0 || errno != EINTR)
            closing(i == 0 ? output : errors);
    }
    return true;
}

std::optional<QByteArray> Child::readLine(const QDeadlineTimer& deadline) {
    for (;;) {
        const auto lineEnd = pending.indexOf('\n');
        if (lineEnd >= 0 || (output < 0 && !pending.isEmpty())) {
            const QByteArray line = pending.left(lineEnd >= 0 ? lineEnd : pending.size());
            pending.remove(0, lineEnd >= 0 ? lineEnd + 1 : pending.size());
            // A line's mark and its first words say what it is; a long one is kept by its head.
            if (!line.trimmed().isEmpty())
                lastLine = line.left(tailKept);
            return line;
        }
        if (output < 0)
            return std::nullopt;
        if (!readSome(deadline)) {
            late = true;
            return std::nullopt;
        }
    }
}

Outcome Child::end(const QDeadlineTimer& deadline) {
    if (ended)
        return *ended;
    // What it is still given ends with its input.
    closing(input);
    while (!late && (output >= 0 || errors >= 0)) {
        if (!pending.isEmpty() || output >= 0) {
            readLine(deadline);
            continue;
        }
        if (!readSome(deadline))
            late = true;
    }
    late = late || !endedBy(pid, deadline);
    // Stopped as its time ran out: the stop, not the child, made it late.
    held = held || (late && stopped(seen(pid)));
    // Whatever it started ends with it.
    ::kill(-pid, SIGKILL);
    bool quit = false;
    {
        std::lock_guard guard(running().lock);
        running().groups.erase(pid);
        quit = running().stopped.erase(pid) > 0;
    }
    const int status = reap(pid);
    closing(output);
    closing(errors);
    Outcome outcome;
    outcome.lastLine = lastLineOf(lastLine);
    outcome.lastError = lastErrorOf(errorTail);
    if (quit)
        outcome.ending = Outcome::Ending::stopped;
    else if (held)
        outcome.ending = Outcome::Ending::held;
    else if (late)
        outcome.ending = Outcome::Ending::timedOut;
    else if (WIFSIGNALED(status)) {
        outcome.ending = Outcome::Ending::signalled;
        outcome.code = WTERMSIG(status);
        outcome.memoryRanOut = memoryKillsSeen >= 0 && memoryKills() > memoryKillsSeen;
    } else
        outcome.code = WEXITSTATUS(status);
    ended = outcome;
    return outcome;
}

void stopAll() {
    std::lock_guard guard(running().lock);
    running().quitting = true;
    for (const pid_t group : running().groups) {
        running().stopped.insert(group);
        ::kill(-group, SIGKILL);
    }
}

} // namespace Speech::Linux::BoundedChild

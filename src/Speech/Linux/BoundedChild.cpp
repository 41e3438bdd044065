#include "Speech/Linux/BoundedChild.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Platform::Linux::BoundedChild {

namespace {

// The children running now, by process group, so a quit can end them.
struct Running {
    std::mutex lock;
    std::set<pid_t> groups;
    std::set<pid_t> stopped;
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
std::vector<QByteArray> environmentFor(const Limits& limits) {
    std::vector<QByteArray> variables;
    QByteArray sanitiserOptions;
    for (char** variable = environ; *variable; ++variable) {
        const QByteArray entry(*variable);
        if (sanitised && entry.startsWith("ASAN_OPTIONS="))
            sanitiserOptions = entry.mid(13) + ":";
        else
            variables.push_back(entry);
    }
    const QByteArray megabytes = QByteArray::number(limits.memory >> 20);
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
                              char* const* envp, int output, int errors, const Limits& limits) {
    ::setpgid(0, 0);
    // A child whose parent has gone, even before it asked to follow it, ends at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(errors, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!sanitised) {
        const rlimit memory{rlim_t(limits.memory), rlim_t(limits.memory)};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    ::execve(program, argv, envp);
    ::_exit(127);
}

// The last non-empty line of what a child wrote, of its last few kilobytes.
class Tail {
public:
    void add(const char* bytes, qsizetype count) {
        kept.append(bytes, count);
        if (kept.size() > keep)
            kept.remove(0, kept.size() - keep);
    }
    QString lastLine() const {
        const auto lines = kept.trimmed().split('\n');
        return QString::fromUtf8(lines.last()).simplified();
    }

private:
    static constexpr qsizetype keep = 4096;
    QByteArray kept;
};

// Reads both outputs until each is closed or the deadline passes; false when it passed.
bool readUntilClosed(int output, int errors, Tail& lines, Tail& errorLines,
                     const QElapsedTimer& clock, std::chrono::milliseconds limit) {
    pollfd open[2]{{output, POLLIN, 0}, {errors, POLLIN, 0}};
    Tail* tails[2]{&lines, &errorLines};
    while (open[0].fd >= 0 || open[1].fd >= 0) {
        const qint64 left = limit.count() - clock.elapsed();
        if (left <= 0)
            return false;
        if (::poll(open, 2, int(left)) < 0 && errno != EINTR)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (open[i].fd < 0 || !(open[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const auto count = ::read(open[i].fd, buffer, sizeof buffer);
            if (count > 0)
                tails[i]->add(buffer, count);
            else if (count == 0 || errno != EINTR)
                open[i].fd = -1;
        }
    }
    return true;
}

// Waits, until the deadline, for the child to end, leaving it unreaped: while it is a zombie its
// process group cannot be another's. Whether it ended.
bool endedIn(pid_t child, const QElapsedTimer& clock, std::chrono::milliseconds limit) {
    constexpr int step = 10;
    for (;;) {
        siginfo_t ended{};
        const int done = ::waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT);
        if ((done == 0 && ended.si_pid == child) || (done < 0 && errno != EINTR))
            return true;
        if (clock.elapsed() >= limit.count())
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

Outcome judged(int status, bool late, bool stopped, const Tail& lines, const Tail& errorLines) {
    Outcome outcome;
    outcome.lastLine = lines.lastLine();
    outcome.lastError = errorLines.lastLine();
    if (stopped)
        outcome.ending = Outcome::Ending::stopped;
    else if (late)
        outcome.ending = Outcome::Ending::timedOut;
    else if (WIFSIGNALED(status)) {
        outcome.ending = Outcome::Ending::signalled;
        outcome.code = WTERMSIG(status);
    } else
        outcome.code = WEXITSTATUS(status);
    return outcome;
}

} // namespace

Outcome run(const QString& program, const QStringList& arguments, const Limits& limits) {
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> argumentBytes{path};
    for (const auto& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    auto argv = pointersTo(argumentBytes);
    auto environment = environmentFor(limits);
    auto envp = pointersTo(environment);
    int output[2], errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {Outcome::Ending::exited, 127, {}, "no pipe for the child"};
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return {Outcome::Ending::exited, 127, {}, "no pipe for the child"};
    }
    QElapsedTimer clock;
    clock.start();
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
        becomeChild(parent, path.constData(), argv.data(), envp.data(), output[1], errors[1],
                    limits);
    ::close(output[1]);
    ::close(errors[1]);
    if (child < 0) {
        ::close(output[0]);
        ::close(errors[0]);
        return {Outcome::Ending::exited, 127, {}, "the child could not be started"};
    }
    // Set here too: a kill must reach the group even before the child has made it.
    ::setpgid(child, child);
    {
        std::lock_guard guard(running().lock);
        running().groups.insert(child);
    }
    Tail lines, errorLines;
    const bool closed =
        readUntilClosed(output[0], errors[0], lines, errorLines, clock, limits.time);
    ::close(output[0]);
    ::close(errors[0]);
    const bool late = !closed || !endedIn(child, clock, limits.time);
    // Whatever it started ends with it.
    ::kill(-child, SIGKILL);
    bool stopped = false;
    {
        std::lock_guard guard(running().lock);
        running().groups.erase(child);
        stopped = running().stopped.erase(child) > 0;
    }
    const int status = reap(child);
    return judged(status, late, stopped, lines, errorLines);
}

void stopAll() {
    std::lock_guard guard(running().lock);
    for (const pid_t group : running().groups) {
        running().stopped.insert(group);
        ::kill(-group, SIGKILL);
    }
}

} // namespace Platform::Linux::BoundedChild

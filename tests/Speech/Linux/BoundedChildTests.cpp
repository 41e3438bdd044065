#include "Speech/Linux/BoundedChild.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace Child = Platform::Linux::BoundedChild;
using Ending = Child::Outcome::Ending;
using namespace std::chrono_literals;

Child::Outcome shell(const QString& script, std::chrono::milliseconds time = 20s) {
    return Child::run("/bin/sh", {"-c", script}, {time, qint64(1) << 30});
}

// Every way a child can end is told apart, with the last line of each of its outputs.
TEST(BoundedChild, TellsHowTheChildEnded) {
    struct Case {
        const char* what;
        QString script;
        Ending ending;
        int code;
        QString lastLine = {};
        QString lastError = {};
    };
    const Case cases[]{
        {"success", "echo loading; echo loaded", Ending::exited, 0, "loaded"},
        {"a refusal with its reason", "echo; echo 'the encoder lacks its vocab_size'; exit 1",
         Ending::exited, 1, "the encoder lacks its vocab_size"},
        {"the library's own exit", "echo 'vocab_size: 4 != output_size: 9' >&2; exit 255",
         Ending::exited, 255, "", "vocab_size: 4 != output_size: 9"},
        {"a crash", "kill -SEGV $$", Ending::signalled, SIGSEGV},
        {"an abort after its report", "echo 'heap-buffer-overflow' >&2; kill -ABRT $$",
         Ending::signalled, SIGABRT, "", "heap-buffer-overflow"},
        {"no program to run", "exec /nonexistent/program", Ending::exited, 127},
    };
    for (const auto& c : cases) {
        const auto outcome = shell(c.script);
        EXPECT_EQ(outcome.ending, c.ending) << c.what;
        EXPECT_EQ(outcome.code, c.code) << c.what;
        EXPECT_EQ(outcome.lastLine, c.lastLine) << c.what;
        if (!c.lastError.isEmpty())
            EXPECT_EQ(outcome.lastError, c.lastError) << c.what;
    }
}

// A child past its time is killed with whatever it started, and told apart from a crash.
TEST(BoundedChild, AChildPastItsTimeIsKilledWithItsDescendants) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("descendant");
    const auto outcome = shell("sleep 600 & echo $! > " + pidFile + "; wait", 500ms);
    EXPECT_EQ(outcome.ending, Ending::timedOut);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString descendant = QString::fromLatin1(file.readAll()).trimmed();
    ASSERT_FALSE(descendant.isEmpty());
    // Gone, or a zombie waiting for the reaper. The kill is delivered when the descendant is next
    // scheduled, which on a loaded machine may be a moment after the child's end is reported.
    const auto ended = [&] {
        QFile status("/proc/" + descendant + "/status");
        return !status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ");
    };
    QDeadlineTimer deadline(5000);
    while (!ended() && !deadline.hasExpired())
        std::this_thread::yield();
    EXPECT_TRUE(ended()) << descendant.toStdString() << " still runs";
}

// A quitting application waits for no child: every child still running ends at once.
TEST(BoundedChild, StoppingEndsEveryChildStillRunning) {
    QTemporaryDir dir;
    const QString started = dir.filePath("started");
    ASSERT_EQ(::mkfifo(QFile::encodeName(started).constData(), 0600), 0);
    Child::Outcome outcome;
    std::thread running([&] { outcome = shell("echo started > " + started + "; exec sleep 600"); });
    QFile marker(started);
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readLine().trimmed(), "started");
    Child::stopAll();
    running.join();
    EXPECT_EQ(outcome.ending, Ending::stopped);
}

TEST(BoundedChild, AnAllocationPastTheLimitFailsInsideTheChild) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the address sanitiser the limit binds sanitised children only";
#endif
    const auto outcome =
        Child::run("/usr/bin/python3", {"-c", "bytearray(3 << 30)"}, {20s, qint64(1) << 30});
    EXPECT_EQ(outcome.ending, Ending::exited);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.lastError, "MemoryError");
}

} // namespace

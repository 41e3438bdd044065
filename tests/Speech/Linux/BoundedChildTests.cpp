#include "Speech/Linux/BoundedChild.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace Child = Speech::Linux::BoundedChild;
using Ending = Child::Outcome::Ending;
using namespace std::chrono_literals;

constexpr qint64 gigabyte = qint64(1) << 30;

// Runs `script` to its end, or until its time has passed.
Child::Outcome shell(const QString& script, std::chrono::milliseconds time = 20s) {
    const QDeadlineTimer deadline(time);
    Child::Child child("/bin/sh", {"-c", script}, gigabyte);
    return child.end(deadline);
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
        if (!c.lastError.isEmpty()) {
            EXPECT_EQ(outcome.lastError, c.lastError) << c.what;
        }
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

// A child kept to answer requests: each line written is answered, a wait for an answer that
// does not come ends by its deadline, and the child then ends as timed out.
TEST(BoundedChild, AKeptChildAnswersUntilAnAnswerIsLate) {
    Child::Child child("/bin/sh",
                       {"-c", "echo ready; while read -r line; do "
                              "[ \"$line\" = wait ] && exec sleep 600; "
                              "echo \"heard $line\"; done"},
                       gigabyte);
    const QDeadlineTimer soon(20s);
    EXPECT_EQ(child.readLine(soon), "ready");
    for (const QByteArray word : {"one", "two"}) {
        ASSERT_TRUE(child.write(word + "\n", soon));
        EXPECT_EQ(child.readLine(soon), "heard " + word);
    }
    ASSERT_TRUE(child.write("wait\n", soon));
    EXPECT_EQ(child.readLine(QDeadlineTimer(300ms)), std::nullopt);
    EXPECT_EQ(child.end(QDeadlineTimer(0)).ending, Ending::timedOut);
    EXPECT_FALSE(child.write("three\n", soon));
}

// A child stopped from outside, here by a job-control stop, answers nothing however long it is
// waited for: a wait on it ends as soon as the stop is seen, long before its deadline, nothing
// more is written to it, and it ends as held, not as timed out.
TEST(BoundedChild, AChildStoppedFromOutsideIsHeldAndNotWaitedFor) {
    Child::Child child("/bin/sh", {"-c", "echo ready; kill -STOP $$; echo woken"}, gigabyte);
    const QDeadlineTimer soon(20s);
    EXPECT_EQ(child.readLine(soon), "ready");
    const QDeadlineTimer later(60s);
    EXPECT_EQ(child.readLine(later), std::nullopt);
    EXPECT_FALSE(soon.hasExpired()) << "the stopped child was waited for";
    EXPECT_FALSE(child.write("more\n", later));
    EXPECT_EQ(child.end(later).ending, Ending::held);
    EXPECT_FALSE(soon.hasExpired());
}

// A sanitiser that stops a child says why in its summary, above the line it ends its report on.
TEST(BoundedChild, ASanitisersSummaryIsTheChildsLastWord) {
    const auto outcome = shell("echo '==9261==ERROR: AddressSanitizer: requested allocation size' "
                               ">&2; echo 'SUMMARY: AddressSanitizer: allocation-size-too-big in "
                               "malloc' >&2; echo '==9261==ABORTING' >&2; exit 1");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.lastError, "SUMMARY: AddressSanitizer: allocation-size-too-big in malloc");
}

TEST(BoundedChild, AnAllocationPastTheLimitFailsInsideTheChild) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the address sanitiser the limit binds sanitised children only";
#endif
    Child::Child child("/usr/bin/python3", {"-c", "bytearray(3 << 30)"}, gigabyte);
    const auto outcome = child.end(QDeadlineTimer(20s));
    EXPECT_EQ(outcome.ending, Ending::exited);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.lastError, "MemoryError");
}

// A quitting application waits for no child: every child still running ends at once, and none
// starts after. Apart, since a process stopped so starts no child again.
TEST(BoundedChildDeathTest, StoppingEndsEveryChildStillRunningAndStartsNoOther) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto stoppedAll = [] {
        QTemporaryDir dir;
        const QString started = dir.filePath("started");
        if (::mkfifo(QFile::encodeName(started).constData(), 0600) != 0)
            return false;
        Child::Outcome outcome;
        std::thread running(
            [&] { outcome = shell("echo started > " + started + "; exec sleep 600"); });
        QFile marker(started);
        if (!marker.open(QIODevice::ReadOnly) || marker.readLine().trimmed() != "started")
            return false;
        Child::stopAll();
        running.join();
        return outcome.ending == Ending::stopped && shell("exit 0").ending == Ending::stopped;
    };
    EXPECT_EXIT(std::exit(stoppedAll() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace

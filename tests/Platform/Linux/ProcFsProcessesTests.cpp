/*
 * Checks what is read about processes from a folder laid out like /proc. The fixture writes one
 * numbered folder for each fake process into a temporary root, and the reader is then pointed at
 * that root, so parents, stopped states and arguments are known beforehand. The last test reads
 * the real /proc and compares the answers with what the system says about the test process.
 */
#include "Install.h"
#include "Platform/Linux/ProcFsProcesses.h"
#include "QtPrinters.h"
#include "Runtime/VirtualScheduler.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A byte string with its zero bytes, without the literal's own terminator.
template <std::size_t N> QByteArray bytes(const char (&literal)[N]) {
    // The array's length includes the terminator that the compiler adds. The literal for
    // "/usr/bin/wine" with its own zero byte has 15 bytes, and 14 are kept. Without a given
    // length, the text would end at the first zero byte.
    return QByteArray(literal, N - 1);
}

// The first argument as the game guard reads it: past the count, the executable path and its
// zero bytes.
QByteArray firstArgument(const QByteArray& area) {
    // The area starts with a count of four bytes, which may hold zero bytes itself, so the search
    // for the path's end must begin after it.
    qsizetype at = 4;
    while (at < area.size() && area[at] != '\0')
        ++at;
    while (at < area.size() && area[at] == '\0')
        ++at;
    return area.mid(at, area.indexOf('\0', at) - at);
}

class ProcFsProcessesTest : public ::testing::Test {
protected:
    // One fake process: its stat line, command line and executable.
    void process(pid_t pid, const QByteArray& stat, const QByteArray& cmdline,
                 const QString& executable = {}) {
        const QString folder = root.filePath(QString::number(pid));
        writeTestFile(folder + "/stat", stat);
        writeTestFile(folder + "/cmdline", cmdline);
        // The link's target needn't exist, so the Wine path used below works on a machine without
        // Wine.
        if (!executable.isEmpty())
            QFile::link(executable, folder + "/exe");
    }

    QTemporaryDir root;
};

TEST_F(ProcFsProcessesTest, ReadsTheParentPastAnyNameInParentheses) {
    process(10, "10 (bash) S 4 10 10 0", "bash");
    // The name has parentheses and spaces of its own, so the fields can be counted only from the
    // last closing one: first the state R, then the parent 10. Process 12 has no closing one and
    // 99 has no folder, and both give no value.
    process(11, "11 (my (odd) game) R 10 11 10 0 -1", "game");
    process(12, "12 (broken", "x");
    Platform::Linux::ProcFsProcesses processes(root.path());
    EXPECT_EQ(processes.parentProcessIdentifier(10), 4);
    EXPECT_EQ(processes.parentProcessIdentifier(11), 10);
    EXPECT_EQ(processes.parentProcessIdentifier(12), std::nullopt);
    EXPECT_EQ(processes.parentProcessIdentifier(99), std::nullopt);
}

// A process stopped by a signal (a job-control stop, SIGSTOP) or by a tracer runs nothing until
// it goes on.
TEST_F(ProcFsProcessesTest, ReadsWhetherAProcessIsStopped) {
    process(20, "20 (mousepad) T 1 20 20 0", "mousepad");
    // The name contains "(T)", but the state is the small t after the last parenthesis. Process 22
    // is the reverse: a T in its name and a running state.
    process(21, "21 (gdb'd (T) app) t 1 21 21 0", "app");
    process(22, "22 (busy T) R 1 22 22 0", "busy");
    process(23, "23 (idle) S 1 23 23 0", "idle");
    Platform::Linux::ProcFsProcesses processes(root.path());
    EXPECT_TRUE(processes.stopped(20));
    EXPECT_TRUE(processes.stopped(21));
    EXPECT_FALSE(processes.stopped(22));
    EXPECT_FALSE(processes.stopped(23));
    EXPECT_FALSE(processes.stopped(99));
}

TEST_F(ProcFsProcessesTest, BuildsTheArgumentAreaFromTheCommandLine) {
    const struct {
        const char* label;
        QByteArray cmdline;
        std::int32_t count;
        QByteArray first;
    } cases[] = {
        {"a plain program", bytes("/usr/bin/java\0-jar\0mc.jar\0"), 3, "/usr/bin/java"},
        {"wine that put the Windows program first", bytes("C:\\GOG Games\\Game\\game.exe\0"), 1,
         "C:\\GOG Games\\Game\\game.exe"},
        {"a wine loader naming the program next",
         bytes("/opt/proton/bin/wine64\0Z:\\steamapps\\common\\G\\g.exe\0"), 1,
         "Z:\\steamapps\\common\\G\\g.exe"},
        {"a wine loader alone", bytes("/usr/bin/wine\0"), 1, "/usr/bin/wine"},
    };
    // Goes up by one with each row, so every case gets a folder of its own.
    pid_t pid = 20;
    for (const auto& row : cases) {
        process(pid, "x", row.cmdline, "/usr/lib/wine/wine64-preloader");
        Platform::Linux::ProcFsProcesses processes(root.path());
        const auto area = processes.argumentArea(pid++);
        ASSERT_TRUE(area) << row.label;
        std::int32_t count = 0;
        // Copied out byte by byte, since the bytes needn't be aligned for an integer. For the
        // loader that names a program next, the count is 1 although the command line has two
        // entries, because the loader's own is dropped.
        std::memcpy(&count, area->constData(), sizeof count);
        EXPECT_EQ(count, row.count) << row.label;
        EXPECT_TRUE(area->mid(4).startsWith("/usr/lib/wine/wine64-preloader")) << row.label;
        EXPECT_EQ(firstArgument(*area), row.first) << row.label;
    }
    process(40, "x", "");
    Platform::Linux::ProcFsProcesses processes(root.path());
    EXPECT_EQ(processes.argumentArea(40), std::nullopt) << "a kernel thread has no arguments";
    EXPECT_EQ(processes.argumentArea(41), std::nullopt);
}

// Without a root given, the reader uses the real /proc. The test process knows its own parent,
// executable and first argument by other means, which gives the values to compare with.
TEST(ProcFsProcessesOnThisMachineTest, ReadsThisProcessFromTheRealProc) {
    Platform::Linux::ProcFsProcesses processes;
    EXPECT_EQ(processes.parentProcessIdentifier(getpid()), getppid());
    const auto area = processes.argumentArea(getpid());
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->mid(4).startsWith(QFileInfo("/proc/self/exe").symLinkTarget().toUtf8()));
    EXPECT_EQ(firstArgument(*area), QCoreApplication::arguments().first().toUtf8());
}

} // namespace

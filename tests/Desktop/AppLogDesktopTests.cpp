#include "DesktopSupport.h"
#include "RunningApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace DesktopSupport;

// The tray app's log as a user meets it: what stands at its place when the app starts, and the
// line a quit leaves.
class AppLogOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    }

    // Whether the log's place holds a regular file of its own, which can be read without waiting.
    static bool logIsAFile(const RunningApp& app) {
        const QFileInfo info(app.logPath());
        return info.isFile() && !info.isSymLink();
    }
};

// A named pipe, a link or a second name of a file of the user's at the log's place is set aside
// with a line on standard error: the app starts, logs afresh, leaves the user's file as it was
// (its mode too) and quits in seconds at SIGTERM, leaving the quit's line.
TEST_F(AppLogOnDesktop, WhatIsNoFileAtTheLogsPlaceIsSetAsideAndTheAppQuitsInSeconds) {
    const struct {
        const char* kind;
        std::function<void(const QString& log, const QString& notes)> make;
    } cases[] = {
        {"a named pipe",
         [](const QString& log, const QString&) {
             ::mkfifo(QFile::encodeName(log).constData(), 0600);
         }},
        {"a link",
         [](const QString& log, const QString& notes) {
             QFile::link(notes, log);
         }},
        {"a file that has another name as well",
         [](const QString& log, const QString& notes) {
             ::link(QFile::encodeName(notes).constData(), QFile::encodeName(log).constData());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        RunningApp tavrin;
        const QString notes = tavrin.home() + "/notes.txt";
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("my own notes\n");
        file.close();
        ::chmod(QFile::encodeName(notes).constData(), 0644);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(tavrin.logPath()).absolutePath()));
        c.make(tavrin.logPath(), notes);

        ASSERT_TRUE(tavrin.start());
        ASSERT_TRUE(waitUntil([&] { return logIsAFile(tavrin); }, 30000))
            << tavrin.output().toStdString();
        ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 60000)) << tavrin.story();
        EXPECT_EQ(tavrin.output().count("Tavrin: the log's place " + tavrin.logPath() + " holds " +
                                        c.kind + ", not a file of its own; it is kept as "),
                  1)
            << tavrin.story();
        tavrin.process().terminate();
        ASSERT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();
        EXPECT_EQ(tavrin.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tavrin.process().exitCode(), 0) << tavrin.story();
        EXPECT_EQ(tavrin.logCount(" quit on SIGTERM\n"), 1) << tavrin.story();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "my own notes\n");
        file.close();
        struct stat kept {};
        ASSERT_EQ(::stat(QFile::encodeName(notes).constData(), &kept), 0);
        EXPECT_EQ(kept.st_mode & 0777, 0644U);
    }
}

// A log that cannot be written, here because a file stands where its folder belongs, is said
// once on standard error however many lines the app logs meanwhile; once it can be written
// again, its first line tells how many are missing before it.
TEST_F(AppLogOnDesktop, ALogThatCannotBeWrittenIsSaidOnceAndItsGapIsToldOnceItCanBe) {
    RunningApp tavrin;
    const QString folder = QFileInfo(tavrin.logPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocking(folder);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    const QString said = "Tavrin: nothing is being logged: " + tavrin.logPath() +
                         " cannot be written (Not a directory).\n";

    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.output().contains(said); }, 30000)) << tavrin.story();
    ASSERT_TRUE(QFile::remove(folder));
    // The app logs the second start it turns away.
    EXPECT_EQ(tavrin.runAgain().status, 0);
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launched again"); }, 30000))
        << tavrin.story();

    EXPECT_EQ(tavrin.output().count(said), 1) << tavrin.story();
    const QStringList lines = tavrin.log().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << tavrin.story();
    EXPECT_TRUE(lines[0].contains(QRegularExpression(
        "^\\S+ log: [1-9][0-9]* lines? (is|are) missing before this one: the log could not be "
        "written \\(Not a directory\\)$")))
        << tavrin.story();
    tavrin.process().terminate();
    ASSERT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();
}

// An accessibility bus that answers to its name but cannot be reached, as a stale address leaves
// it: the accessibility library's warning, which it repeats at every try, reaches the log once
// and the terminal never, while the app keeps trying.
TEST_F(AppLogOnDesktop, AnUnreachableAccessibilityBusIsLoggedOnceAndNeverPrinted) {
    switchOnAssistiveTechnologies();
    RunningApp tavrin;
    tavrin.setEnvironment("AT_SPI_BUS_ADDRESS", "unix:path=" + tavrin.home() + "/no-bus");
    ASSERT_TRUE(tavrin.start());
    const QString said = "accessibility: Couldn't connect to accessibility bus";
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas(said); }, 20000)) << tavrin.story();
    // The app tries again every few seconds; a warning it let through would show in this time.
    EXPECT_TRUE(staysFalseFor([&] { return tavrin.output().contains("dbind"); }, 8000))
        << tavrin.output().toStdString();
    EXPECT_EQ(tavrin.logCount(said), 1) << tavrin.story();
}

} // namespace

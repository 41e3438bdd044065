/*
 * Checks the two steps from a desktop file to a command: execLine takes the Exec value out of the
 * file and undoes the key file's escapes, then command splits it into arguments and puts the files
 * in.
 */
#include "Platform/Linux/DesktopLaunch.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

TEST(DesktopLaunch, TheExecLineGetsTheFilesWhereItAsksAndRunsWithoutAShell) {
    using Platform::Linux::DesktopLaunch::command;
    // The blanks show that a path stays one argument, even when joined to a prefix as in
    // --file=%u.
    const QStringList files{"/tmp/a b/Tavrin end-to-end test.txt"};
    // Each row holds the Exec line, the files given and the expected arguments. Shell syntax stays
    // plain words, and an empty line gives no command even with a file.
    const std::vector<std::tuple<QString, QStringList, QStringList>> cases{
        {"mousepad %F", files, {"mousepad", files[0]}},
        {"mousepad %U", {}, {"mousepad"}},
        {"editor --new %f", files, {"editor", "--new", files[0]}},
        {"editor --file=%u", files, {"editor", "--file=" + files[0]}},
        {"chat --app-id x %i %c %k", files, {"chat", "--app-id", "x"}},
        {R"("/opt/My Chat/chat" --name "a \"b\"" 100%%)",
         {},
         {"/opt/My Chat/chat", "--name", "a \"b\"", "100%"}},
        {"run $(rm -rf ~); echo", {}, {"run", "$(rm", "-rf", "~);", "echo"}},
        {"", files, {}},
    };
    for (const auto& [exec, given, argv] : cases)
        EXPECT_EQ(command(exec, given), argv) << exec.toStdString();
}

// A backslash in a quoted argument is written twice for the key file and twice again for the
// quoting.
TEST(DesktopLaunch, TheExecLineIsReadWithTheKeyFileEscapesUndone) {
    using namespace Platform::Linux::DesktopLaunch;
    QTemporaryDir folder;
    const QString path = folder.filePath("app.desktop");
    // The literal's eight backslashes are four in the file, two after execLine and one after
    // command.
    writeTestFile(path, "[Desktop Entry]\nExec=\"/opt/A\\\\\\\\B/run\" --at\\s%f\n");
    const auto exec = execLine(path);
    ASSERT_TRUE(exec);
    EXPECT_EQ(command(*exec, {"x"}), (QStringList{"/opt/A\\B/run", "--at", "x"}));
    writeTestFile(path, "[Desktop Entry]\nName=No program\n");
    EXPECT_FALSE(execLine(path));
}

} // namespace

#include "Platform/Linux/DesktopLaunch.h"
#include "QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

TEST(DesktopLaunch, TheExecLineGetsTheFilesWhereItAsksAndRunsWithoutAShell) {
    using Platform::Linux::DesktopLaunch::command;
    const QStringList files{"/tmp/a b/Tavrin end-to-end test.txt"};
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

} // namespace

#include "LogLines.h"
#include "Platform/Linux/AtspiWarnings.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace {

using namespace Platform::Linux;

// The accessibility library repeats its warning at every try to reach a bus it cannot: each
// warning reaches the log once, whatever the number of tries, and another warning is news.
TEST(AtspiWarnings, EachOfTheLibrarysWarningsReachesTheLogOnce) {
    const qint64 mark = logMark();
    AtspiWarnings::routeToLog();
    AtspiWarnings::routeToLog();
    for (int attempt = 0; attempt < 3; ++attempt)
        g_log("dbind", G_LOG_LEVEL_WARNING, "Couldn't connect to accessibility bus: %s",
              "Failed to connect to socket /run/gone: No such file or directory");
    g_log("dbind", G_LOG_LEVEL_WARNING, "Couldn't register with accessibility bus: %s", "gone");
    EXPECT_EQ(loggedSince(mark).filter("accessibility: "),
              (QStringList{"accessibility: Couldn't connect to accessibility bus: Failed to "
                           "connect to socket /run/gone: No such file or directory",
                           "accessibility: Couldn't register with accessibility bus: gone"}));
}

} // namespace

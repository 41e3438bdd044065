#include "App/PlatformLoad.h"

#include <gtest/gtest.h>

namespace {

// What Qt says before it gives up on its platform, as Qt 6.4 says it, comes to one line that
// names the platform, Qt's reason and the platforms there are.
TEST(PlatformLoad, AFailedPlatformIsOneLine) {
    const QString last =
        "This application failed to start because no Qt platform plugin could be initialized. "
        "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: "
        "minimal, offscreen, xcb.\n";
    const struct {
        QStringList given;
        QString line;
    } cases[] = {
        {{R"(Could not find the Qt platform plugin "bogus" in "")"},
         "Tavrin: Qt's platform bogus could not be loaded; the platforms here are minimal, "
         "offscreen, xcb."},
        {{"could not connect to display ",
          R"(Could not load the Qt platform plugin "xcb" in "" even though it was found.)"},
         "Tavrin: Qt's platform xcb could not be loaded (could not connect to display); the "
         "platforms here are minimal, offscreen, xcb."},
        {{"first\nsecond"},
         "Tavrin: Qt's platform ? could not be loaded (first second); the "
         "platforms here are minimal, offscreen, xcb."},
    };
    for (const auto& c : cases) {
        const QString line = PlatformLoad::failureLine(c.given, last);
        EXPECT_EQ(line, c.line);
        EXPECT_FALSE(line.contains('\n'));
    }
    EXPECT_EQ(PlatformLoad::failureLine({}, "no list"), "Tavrin: Qt's platform ? could not be "
                                                        "loaded.");
}

} // namespace

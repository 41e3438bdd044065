#include "Platform/Linux/XKeyboardLayout.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs only on the private test desktop (scripts/with-desktop), whose server has a U.S. map.
bool onTestDesktop() {
    return qEnvironmentVariable("TAVRIN_DESKTOP_TEST") == "1" &&
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

TEST(XKeyboardLayoutOnDesktop, EveryKeyReadsFromTheServerAsOnAUsKeyboard) {
    if (!onTestDesktop())
        GTEST_SKIP() << "needs the test desktop";
    Platform::Linux::XKeyboardLayout layout;
    for (std::uint16_t keyCode = 0; keyCode < 128; ++keyCode) {
        // The server's 105-key board has the key beside left Shift that U.S. boards lack.
        const QString expected = keyCode == 10 ? "<" : Platform::usLayoutCharacters(keyCode);
        EXPECT_EQ(layout.displayCharacters(keyCode), expected) << "key code " << keyCode;
    }
}

// Loads an XKB layout into the test desktop's server.
bool loadLayout(const QString& layout) {
    return QProcess::execute("setxkbmap", {layout}) == 0;
}

TEST(XKeyboardLayoutOnDesktop, NamesFollowALayoutChangeAtOnce) {
    if (!onTestDesktop())
        GTEST_SKIP() << "needs the test desktop";
    Platform::Linux::XKeyboardLayout layout;
    ASSERT_TRUE(loadLayout("de"));
    EXPECT_EQ(layout.displayCharacters(6), "y") << "a German board has Y where Z is";
    EXPECT_EQ(layout.displayCharacters(16), "z");
    ASSERT_TRUE(loadLayout("ru"));
    EXPECT_EQ(layout.displayCharacters(0), "ф");
    ASSERT_TRUE(loadLayout("us"));
    EXPECT_EQ(layout.displayCharacters(6), "z");
}

} // namespace

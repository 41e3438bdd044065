#include "Platform/Linux/XKeyboardLayout.h"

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

TEST(XKeyboardLayoutOnDesktop, AnUnreachableDisplayFallsBackToUsNames) {
    if (!onTestDesktop())
        GTEST_SKIP() << "needs the test desktop";
    Platform::Linux::XKeyboardLayout layout(":9999");
    EXPECT_EQ(layout.displayCharacters(0), "a");
    EXPECT_EQ(layout.displayCharacters(50), "`");
}

} // namespace

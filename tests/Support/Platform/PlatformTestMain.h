#pragma once

#include "Platform/Services.h"
#include "TestMain.h"

#include <QApplication>

// The tests of the platform's services and what stands on them, with widgets: headless, but on
// the test desktop's own display, where the real services need it (the X clipboard, windows).
inline int runPlatformTests(int argc, char** argv) {
    return runTests<QApplication>(argc, argv, [] {
        if (qEnvironmentVariable("TAVRIN_DESKTOP_TEST") != "1")
            qputenv("QT_QPA_PLATFORM", "offscreen");
        Platform::reserveMainContextForAccessibility();
    });
}

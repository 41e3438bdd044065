#include "BenchApplication.h"

#include "Platform/Services.h"

#include <QApplication>

void needApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tavrin_bench";
    static char* argv[] = {name, nullptr};
    // On the test desktop the application is on its display, as the desktop tests' is, where the
    // real services need it; elsewhere offscreen.
    if (qEnvironmentVariable("TAVRIN_DESKTOP_TEST") != "1")
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Platform::reserveMainContextForAccessibility();
    static QApplication app(argc, argv);
}

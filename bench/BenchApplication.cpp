#include "BenchApplication.h"

#include <QApplication>

void needApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tavrin_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

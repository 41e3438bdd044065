#include "Runtime/ConsoleLines.h"

#include <cstdio>

namespace Runtime {

void printLine(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace Runtime

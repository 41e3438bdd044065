#pragma once

#include <QString>

namespace Runtime {

// Writes `line` and its line break to standard output and flushes it, so that whoever reads the
// pipe sees each line as it is printed. Lines may come from any thread: one write per line keeps
// them whole.
void printLine(const QString& line);

} // namespace Runtime

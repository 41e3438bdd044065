/*
 * Writes a mode's result lines and counts its failures: a failed check and either form of fail
 * raise one counter, and finish turns that count into the summary line and the exit status.
 */
#include "Modes/ModeReport.h"

#include "Runtime/ConsoleLines.h"

#include <cstdio>

namespace {
QTextStream& standardOutput() {
    static QTextStream stream(stdout);
    return stream;
}
} // namespace

ModeReport::ModeReport(QString name, QTextStream* out)
    : name(std::move(name)), out(out ? out : &standardOutput()) {}

void ModeReport::print(const QString& line) {
    *out << Runtime::escaped(line) << '\n' << Qt::flush;
}

bool ModeReport::check(bool passed, const QString& label, const QString& found) {
    if (!passed)
        ++count;
    print(QString(passed ? "ok  " : "FAIL") + " " + label + (found.isEmpty() ? "" : ": " + found));
    return passed;
}

void ModeReport::fail(const QString& line) {
    fail(QStringList{line});
}

void ModeReport::fail(const QStringList& lines) {
    // Counted before the loop, so three lines are one failure and an empty list is still one.
    ++count;
    for (const QString& line : lines)
        print(line);
}

int ModeReport::finish(const QString& okSuffix) {
    if (count == 0) {
        print(name + " OK" + okSuffix);
        return 0;
    }
    print(name + " FAILED: " + QString::number(count));
    return 1;
}

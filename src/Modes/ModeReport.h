#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The shared shape of a command-line mode's output: result lines, one failure counter, and the
// summary line that decides the exit status.
class ModeReport {
public:
    // `name` is the mode's name in capitals, as its summary line begins.
    explicit ModeReport(QString name, QTextStream* out = nullptr);

    // "ok  " or "FAIL", a blank and the label, then ": " and `found` when given.
    bool check(bool passed, const QString& label, const QString& found = {});
    // A failure in a form of the mode's own (for example "  ✗ ..."), counted once, in one line or
    // in several.
    void fail(const QString& line);
    void fail(const QStringList& lines);
    // Every line is printed escaped (Runtime::escaped), whatever it holds.
    void print(const QString& line);

    int failures() const { return count; }
    // Prints "<NAME> OK" (with `okSuffix`) or "<NAME> FAILED: <count>"; answers the exit status.
    int finish(const QString& okSuffix = {});

private:
    QString name;
    QTextStream* out;
    int count = 0;
};

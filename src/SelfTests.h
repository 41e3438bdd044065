#pragma once

#include <QString>

// The product's own self-tests: each runs on the main thread, prints one result line per check
// and a summary line, and answers whether every check passed.
namespace SelfTests {

// The failure counter and result lines that the sections of one self-test share.
class Checks {
public:
    // Prints "ok  " or "FAIL", a blank and the text; a failed check raises the counter.
    bool check(bool passed, const QString& text);
    int failures() const { return failed; }
    // Prints the name followed by " OK", or by " FAILED: " and the count; true when nothing
    // failed.
    bool summary(const QString& name) const;

private:
    int failed = 0;
};

// Writes one line to standard output.
void printLine(const QString& line);

// The polish guard, number matching, chunking, prompt shaping, spoken lists, stutters and
// spoken corrections against their reference cases ("--polishguardtest").
bool polishGuardTest();

} // namespace SelfTests

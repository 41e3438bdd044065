/*
 * Checks the lines ModeReport writes to the stream it is given and the status finish() returns,
 * which is 0 without failures and 1 with them.
 */
#include "Modes/ModeReport.h"

#include <gtest/gtest.h>

namespace {

TEST(ModeReport, PassingChecksEndWithOk) {
    QString text;
    QTextStream out(&text);
    ModeReport report("MICPICKTEST", &out);
    report.check(true, "lid open", "MacBook Pro Microphone");
    EXPECT_EQ(report.finish(), 0);
    EXPECT_EQ(text, "ok   lid open: MacBook Pro Microphone\nMICPICKTEST OK\n");
}

TEST(ModeReport, EveryFailureIsCountedAndTheRunGoesOn) {
    QString text;
    QTextStream out(&text);
    ModeReport report("MICPICKTEST", &out);
    report.check(false, "first");
    report.check(true, "second");
    // fail() writes its text as it stands, with no "FAIL " in front, but still counts, so the
    // tally is 2. The status stays 1, and the suffix is dropped from a failed ending.
    report.fail("  ✗ own form");
    EXPECT_EQ(report.failures(), 2);
    EXPECT_EQ(report.finish(": 9 cases"), 1);
    EXPECT_EQ(text, "FAIL first\nok   second\n  ✗ own form\nMICPICKTEST FAILED: 2\n");
}

TEST(ModeReport, OkSuffixFollowsTheName) {
    QString text;
    QTextStream out(&text);
    ModeReport report("HOTKEYTEST", &out);
    report.finish(": 9 cases + paste + search clock");
    EXPECT_EQ(text, "HOTKEYTEST OK: 9 cases + paste + search clock\n");
}

} // namespace

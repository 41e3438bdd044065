#include "Runtime/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

void guardWithALine() {
    Runtime::ProcessEnd::guard([] { std::fputs("given back\n", stderr); });
}

// A library that ends the process while the guard is up (Qt calls exit(1) when its connection to
// the X server breaks, Xlib's handler ends it through `now`) has what is the user's given back
// first, once, and its status stands. A guard lifted by the application's own quit, or an end on
// another thread, gives back nothing.
TEST(ProcessEnd, AnEndNoQuitAskedForGivesBackFirstAndKeepsItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            guardWithALine();
            std::exit(3);
        },
        ExitedWithCode(3), HasSubstr("given back"));
    EXPECT_EXIT(
        {
            guardWithALine();
            Runtime::ProcessEnd::now(1);
        },
        ExitedWithCode(1), HasSubstr("given back"));
    EXPECT_EXIT(
        {
            guardWithALine();
            Runtime::ProcessEnd::lift();
            std::exit(4);
        },
        ExitedWithCode(4), Not(HasSubstr("given back")));
    EXPECT_EXIT(
        {
            guardWithALine();
            std::thread([] { std::exit(5); }).join();
        },
        ExitedWithCode(5), Not(HasSubstr("given back")));
}

} // namespace

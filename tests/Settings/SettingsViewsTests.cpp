/*
 * Checks that paired double asterisks become bold rich text, angle brackets are escaped, and a
 * lone pair stays as typed.
 */
#include "QtPrinters.h"
#include "Settings/SettingsViews.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsMarkdown, BoldSpansAreEscapedRichText) {
    EXPECT_EQ(SettingsViews::markdown("Use **Right Ctrl** <now>"),
              "Use <b>Right Ctrl</b> &lt;now&gt;");
    EXPECT_EQ(SettingsViews::markdown("a ** b"), "a ** b");
}

} // namespace

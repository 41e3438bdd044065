/*
 * Runs the self-test's own table of apps and window titles through the category rule, then gives
 * the table's checker wrong expectations, so a checker that misses failures is caught too.
 */
#include "Dictation/AppContext.h"
#include "Modes/CategoryTest.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using enum AppCategory;

TEST(AppCategoryDecision, ReferenceCasesOfTheSelfTest) {
    for (const auto& row : CategoryTest::cases())
        EXPECT_EQ(AppContext::category(row.bundleID, row.appName, row.title, {}), row.expected)
            << row.label.toStdString();
}

TEST(CategoryTestMode, TheSelfTestNamesAWrongKindByItsCaseName) {
    const std::vector<CategoryTest::Case> cases{
        {"com.spotify.client", "Spotify", std::nullopt, aiChat, "Spotify as a chat"},
        {"com.apple.Terminal", "Terminal", "claude", aiChat, "right"},
        {"com.google.Chrome", "Google Chrome", "ChatGPT", terminal, "ChatGPT as a terminal"},
    };
    // The Terminal row titled "claude" does come out as aiChat, so it adds no line; the others
    // give the actual kind first, then the expected one.
    EXPECT_EQ(CategoryTest::failures(cases),
              (QStringList{"FAIL Spotify as a chat: other instead of aiChat",
                           "FAIL ChatGPT as a terminal: aiChat instead of terminal"}));
    EXPECT_TRUE(CategoryTest::failures(CategoryTest::cases()).isEmpty());
}

} // namespace

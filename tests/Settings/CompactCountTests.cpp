/*
 * Checks that counts from a thousand up are shortened to "K", with a decimal only where needed.
 */
#include "Settings/CompactCount.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(CompactCount, ShortensThousandsInTheLocale) {
    // Fixed because the wording depends on the default locale, which is global.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<long long, const char*> cases[] = {
        {150, "150"}, {1500, "1.5K"}, {15000, "15K"}, {200000, "200K"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(compactCount(count), text) << count;
    QLocale::setDefault(QLocale::system());
}

} // namespace

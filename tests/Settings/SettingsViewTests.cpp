#include "QtPrinters.h"
#include "Settings/SettingsView.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(SettingsBadges, FollowUpdatesAndUnlocks) {
    using Tab = SettingsTab;
    const std::optional<QString> none;
    const QString v = "9.9";
    EXPECT_EQ(SettingsView::badge(Tab::general, v, v, false), "Update");
    EXPECT_EQ(SettingsView::badge(Tab::general, none, v, false), "New");
    EXPECT_EQ(SettingsView::badge(Tab::general, none, none, true), std::nullopt);
    EXPECT_EQ(SettingsView::badge(Tab::pill, v, v, true), "New");
    EXPECT_EQ(SettingsView::badge(Tab::pill, none, none, false), std::nullopt);
    for (const auto tab : {Tab::shortcut, Tab::writing, Tab::dictionary})
        EXPECT_EQ(SettingsView::badge(tab, v, v, true), std::nullopt);
}

} // namespace

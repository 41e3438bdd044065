/*
 * Turns each settings tab into its raw name and back, and keeps that name apart from the title
 * shown.
 */
#include "QtPrinters.h"
#include "Settings/SettingsTab.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsTabs, RawValuesRoundTripAndUnknownNamesGiveNothing) {
    for (const auto tab : allSettingsTabs)
        EXPECT_EQ(settingsTabFromRaw(rawValue(tab)), tab);
    // This is the pill tab's title, and a title does not work as a raw name.
    EXPECT_EQ(settingsTabFromRaw("Customization"), std::nullopt);
    EXPECT_EQ(look(SettingsTab::pill).title, "Customization");
}

} // namespace

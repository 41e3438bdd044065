/*
 * Follows a pretend update from the command line through `Updates` to the row that the General
 * pane shows for it.
 */
#include "Model/Updates.h"
#include "Modes/SettingsPreview.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "QtPrinters.h"
#include "Settings/GeneralPane.h"
#include "SettingsPanesFixture.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

class SettingsPreviewTest : public SettingsPanesFixture {};

TEST_F(SettingsPreviewTest, FakeUpdateIsTheVersionUpdatesOffers) {
    Updates updates(std::make_shared<Platform::Sim::MemorySettingsStore>());
    // The flag needs a version after it; as the last argument it offers nothing, just like leaving
    // it out.
    SettingsPreview::offerFakeUpdate({"--settingspreview", "general", "--fakeupdate"}, updates);
    EXPECT_EQ(updates.available(), std::nullopt);
    SettingsPreview::offerFakeUpdate({"--settingspreview", "general"}, updates);
    EXPECT_EQ(updates.available(), std::nullopt);

    SettingsPreview::offerFakeUpdate({"--settingspreview", "general", "--fakeupdate", "9.9"},
                                     updates);
    EXPECT_EQ(updates.available(), QString("9.9"));
    GeneralPane pane(*model, *prefs, updates);
    // Found by object name, so renaming the widget breaks this lookup. The assertion keeps the
    // null result from being used below.
    auto* ready = pane.widget()->findChild<QWidget*>("updateRow");
    ASSERT_TRUE(ready);
    QStringList texts;
    for (auto* label : ready->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Tavrin 9.9 is ready to install"))
        << texts.join(" | ").toStdString();
}

} // namespace

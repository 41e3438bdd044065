#include "Model/Updates.h"
#include "Model/Usage.h"
#include "QtPrinters.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsViews.h"
#include "SettingsPanesFixture.h"
#include "Ui/OpacityFade.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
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

class SettingsViewTest : public SettingsPanesFixture {};

TEST_F(SettingsViewTest, LeavingGeneralEndsTheUpdateMarks) {
    auto defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
    defaults->set("updatedTo", QString("0.1.0"));
    Updates updates(defaults);
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsView view(*model, *prefs, usage, updates);
    model->setTab(SettingsTab::general);
    EXPECT_EQ(view.badge(SettingsTab::general), "New");
    model->setTab(SettingsTab::writing);
    EXPECT_FALSE(defaults->has("updatedTo"));
    EXPECT_EQ(updates.justUpdated(), std::nullopt);
    EXPECT_EQ(view.badge(SettingsTab::general), std::nullopt);
}

TEST_F(SettingsViewTest, TipShowsUntilDismissedAlsoAfterAReload) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    {
        SettingsView view(*model, *prefs, usage, Updates::shared());
        model->setTab(SettingsTab::dictionary);
        ASSERT_TRUE(view.tipCard());
        QPointer<QWidget> card = view.tipCard();
        clock->advance(SettingsView::tipFadeSeconds + OpacityFade::frameInterval);
        EXPECT_FALSE(card->graphicsEffect()) << "a card fully faded in keeps no effect";
        auto seen = prefs->seenTips();
        seen.insert("dictionary");
        prefs->setSeenTips(seen);
        EXPECT_FALSE(view.tipCard());
        const auto opacity = [&card] {
            return qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect())->opacity();
        };
        ASSERT_TRUE(card && !card->isHidden());
        EXPECT_DOUBLE_EQ(opacity(), 1);
        clock->advance(SettingsView::tipFadeSeconds / 2);
        ASSERT_TRUE(card && !card->isHidden());
        EXPECT_GT(opacity(), 0);
        EXPECT_LT(opacity(), 0.5) << "an ease-out does most of the fade early";
        clock->advance(SettingsView::tipFadeSeconds / 2 + OpacityFade::frameInterval);
        EXPECT_TRUE(!card || card->isHidden());
    }
    Preferences reloaded(store);
    SettingsModel again(dictation, nullptr, reloaded);
    SettingsView view(again, reloaded, usage, Updates::shared());
    again.setTab(SettingsTab::dictionary);
    EXPECT_FALSE(view.tipCard());
    again.setTab(SettingsTab::pill);
    EXPECT_TRUE(view.tipCard());
}

} // namespace

/*
 * Checks the settings window as a whole: tab badges, tip cards and where the keyboard focus goes.
 * The tabs are changed mainly through the model and the view follows, while dismissed tips and the
 * update mark live in a settings store and can outlast a view. Fades run on the simulated clock,
 * so a test can stop halfway through one. The focus tests show a real window and send it key
 * presses.
 */
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "QtPrinters.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsViews.h"
#include "SettingsPanesFixture.h"
#include "Ui/OpacityFade.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(SettingsBadges, FollowUpdatesAndUnlocks) {
    using Tab = SettingsTab;
    const std::optional<QString> none;
    const QString v = "9.9";
    // Where both apply, a waiting update wins over a finished one. The unlock flag at the end
    // marks the pill tab and leaves General alone.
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
    // Stands for an update that has just been installed, and is in the store before Updates is
    // made.
    defaults->set("updatedTo", QString("0.1.0"));
    Updates updates(defaults);
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsView view(*model, *prefs, usage, updates);
    model->setTab(SettingsTab::general);
    EXPECT_EQ(view.badge(SettingsTab::general), "New");
    // Leaving General, not opening it, is what clears the stored key and the badge.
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
        // The view lets go of a dismissed card at once while the card itself still fades, so the
        // test keeps its own pointer, which turns null if the card is deleted.
        QPointer<QWidget> card = view.tipCard();
        // One frame beyond the fade, so that its last step has run too.
        clock->advance(SettingsView::tipFadeSeconds + OpacityFade::frameInterval);
        EXPECT_FALSE(card->graphicsEffect()) << "a card fully faded in keeps no effect";
        auto seen = prefs->seenTips();
        seen.insert("dictionary");
        prefs->setSeenTips(seen);
        EXPECT_FALSE(view.tipCard());
        // Needs an effect on the card. There is none after a full fade-in, so this may be called
        // only once the dismissal has started the fade-out.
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
        // Either end will do, deleted or only hidden.
        EXPECT_TRUE(!card || card->isHidden());
    }
    // New preferences, model and view over the same store, so the dismissal can only come from
    // what was saved. The pill tab's tip was not dismissed and still shows.
    Preferences reloaded(store);
    SettingsModel again(dictation, nullptr, reloaded);
    SettingsView view(again, reloaded, usage, Updates::shared());
    again.setTab(SettingsTab::dictionary);
    EXPECT_FALSE(view.tipCard());
    again.setTab(SettingsTab::pill);
    EXPECT_TRUE(view.tipCard());
}

// A tip card holds the keys while it shows: it has them when the window opens under it, unless
// the sidebar has them for its arrows, and Tab and Shift+Tab bring them to it and keep them there,
// never to the pane greyed under it. Dismissed with the keys, it hands them to that pane.
TEST_F(SettingsViewTest, ATipCardHoldsTheKeysWhileItShows) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    // Chosen before the view exists, so the card is already there when the window opens.
    model->setTab(SettingsTab::dictionary);
    SettingsView view(*model, *prefs, usage, Updates::shared());
    view.resize(760, 580);
    view.show();
    // Keyboard focus takes effect only in the active window, so the window is made active by hand.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(view.tipCard());
    const auto onCard = [&] {
        return view.tipCard() && view.tipCard()->isAncestorOf(QApplication::focusWidget());
    };
    EXPECT_TRUE(onCard()) << "the card came without the keys";
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(onCard()) << "Tab left the card";
    }
    EXPECT_TRUE(view.window()->testAttribute(Qt::WA_KeyboardFocusChange)) << "the ring shows";

    // From the sidebar the arrows choose a tab with a card: the keys stay for the next arrow, and
    // the next Tab goes to the card.
    model->setTab(SettingsTab::writing);
    view.sidebar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.sidebar(), Qt::Key_Down);
    ASSERT_EQ(model->tab(), SettingsTab::dictionary);
    EXPECT_EQ(QApplication::focusWidget(), view.sidebar());
    QTest::keyClick(view.sidebar(), Qt::Key_Tab);
    EXPECT_TRUE(onCard());

    // Space presses the button that has the focus on the card, and that dismisses the tip.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(view.tipCard());
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now && view.detail()->isAncestorOf(now)) << "the keys did not go to the pane";
}

// The sidebar and each pane's controls are the Tab stops; the pane that scrolls them is none. The
// sidebar's row with the keys wears a ring while Tab brought them there.
TEST_F(SettingsViewTest, TheSidebarShowsItsRowWithTheKeysAndNoPaneIsATabStop) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsView view(*model, *prefs, usage, Updates::shared());
    view.resize(760, 580);
    view.show();
    QApplication::setActiveWindow(&view);
    for (const auto tab : allSettingsTabs) {
        model->setTab(tab);
        EXPECT_FALSE(view.detail()->focusPolicy() & Qt::TabFocus) << look(tab).title.toStdString();
    }
    model->setTab(SettingsTab::general);
    QListWidget* sidebar = view.sidebar();
    const QImage unfocused = sidebar->viewport()->grab().toImage();
    sidebar->setFocus(Qt::TabFocusReason);
    // Set by hand, since no Tab key was pressed here and the ring shows only with this attribute.
    view.window()->setAttribute(Qt::WA_KeyboardFocusChange);
    const QImage focused = sidebar->viewport()->grab().toImage();
    const QRect row = sidebar->visualItemRect(sidebar->currentItem());
    // A line one pixel wide round the row covers about its perimeter. For a row of 200 by 30 that
    // is 2 * 230 = 460, and more pixels than that must have changed.
    int changed = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            changed += unfocused.pixel(x, y) != focused.pixel(x, y);
    EXPECT_GT(changed, 2 * (row.width() + row.height())) << "no ring round the row with the keys";
    QTest::keyClick(sidebar, Qt::Key_Up);
    EXPECT_EQ(model->tab(), SettingsTab::pill) << "the arrows move through the tabs";
}

} // namespace

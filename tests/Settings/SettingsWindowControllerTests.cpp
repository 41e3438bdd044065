/*
 * Opens the settings window through its controller, over in-memory stores and a simulated clock,
 * and checks what a person at the window would meet: the tab asked for, the line about failed
 * saves, pages that fit, and keyboard focus that stays in sight. The tests call show() first and
 * only then take the window, the sidebar and the detail page from the controller. Where geometry
 * or focus is measured, the event loop runs before the look, because layout and scrolling may
 * still be pending. Failed saves and their retries move with the simulated clock, so no test waits
 * in real time.
 */
#include "FillableDiskSuite.h"
#include "Model/SettingsSaves.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "PageFit.h"
#include "QtPrinters.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsViews.h"
#include "Settings/SettingsWindowController.h"
#include "SettingsPanesFixture.h"
#include "VocabWords.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using C = AppCategory;

class SettingsWindowControllerTest : public SettingsPanesFixture {};

TEST_F(SettingsWindowControllerTest, ShowBringsTheSameWindowForwardOnTheAskedTab) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    auto owned = std::make_unique<IdleDictation>();
    // The controller gets plain pointers to the preferences and the usage, so both are created
    // before it and, as locals are destroyed in reverse order, outlive it.
    SettingsWindowController settings(std::move(owned), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), store});
    settings.show(SettingsTab::writing);
    QWidget* first = settings.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Tavrin");
    EXPECT_EQ(first->size(), SettingsWindowController::contentSize);
    // Rows are looked up by the tab's enum value, so the sidebar has to list the tabs in enum
    // order.
    EXPECT_TRUE(settings.view()->sidebar()->item(int(SettingsTab::writing))->isSelected());
    // The pointer taken before closing must still be the controller's window after the next
    // show(), so closing may hide the window but must not replace it.
    first->close();
    settings.show(SettingsTab::general);
    EXPECT_EQ(settings.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(settings.model().tab(), SettingsTab::general);
    EXPECT_TRUE(settings.view()->sidebar()->item(int(SettingsTab::general))->isSelected());
}

// While the settings cannot be saved, a line above the panes says so in words a person reads,
// whatever tab is open; once a save gets through, the line goes.
TEST_F(SettingsWindowControllerTest, ALineSaysWhileTheSettingsCannotBeSaved) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    auto disk = std::make_shared<FillableDiskSuite>();
    // The saves object wraps the same disk the test fills below, which is how a failed write there
    // can reach the window's line.
    SettingsSaves saves(disk);
    SettingsWindowController settings(std::make_unique<IdleDictation>(), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), store, &saves});
    settings.show(SettingsTab::general);
    QLabel* line = settings.unsavedLine();
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->isVisible());

    // The disk must be full before the value is set, or the write would simply succeed. Running
    // the clock until idle then carries out the pending save, and its failure brings up the line.
    disk->full = true;
    disk->set("escToCancel", false);
    clock->runUntilIdle();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), SettingsSaves::problemFor("No space left on device"));
    // The line has only just become visible, so the layout must run once before the positions mean
    // anything. Both geometries are compared as they stand, which needs the line and the view to
    // share a parent.
    QApplication::processEvents();
    EXPECT_LE(line->geometry().bottom(), settings.view()->geometry().top())
        << "the line is not above the panes";
    settings.show(SettingsTab::pill);
    EXPECT_TRUE(line->isVisible());

    // Nothing is set again here: once there is room, the first retry alone must write the value
    // that failed earlier, so false in the store shows the change was kept and not dropped.
    disk->full = false;
    clock->advance(SettingsSaves::firstRetrySeconds);
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(disk->stored.value("escToCancel"), false);
}

// Every tab filled as a long-time user fills it, at the window's smallest size and at a size
// between that and the default: nothing of it may reach past the page's visible width.
TEST_F(SettingsWindowControllerTest, EveryTabFitsTheWindowFromItsSmallestSizeUp) {
    // The counts go into the store before Usage is built on it, so the pages open with a word
    // total and a streak already there.
    auto counts = std::make_shared<Platform::Sim::MemorySettingsStore>();
    counts->set("usageWords", qint64(1500));
    counts->set("usageStreak", qint64(12));
    Usage usage(counts);
    prefs->setPillColor(PillColor::mint);
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillEffects({PillEffect::face});
    prefs->setFaceStyle(FaceStyle::cool);
    // A word with several long misheard forms and two app kinds makes a wide row, the sort that
    // would push a page past its edge.
    prefs->setVocabulary({word("Parakeet", "para keet, pair a keet, parra keat", true,
                               std::vector{C::messaging, C::email})});
    prefs->setAppOverrides({{"org.xfce.mousepad", C::documents}});
    // A microphone named as this computer's sound server names its built-in one.
    Platform::Sim::SimAudioDevice mic;
    mic.id = 7;
    mic.uid = "alsa_input.pci-0000_0a_00.6.analog-stereo";
    mic.name = "Family 17h/19h HD Audio Controller Analog Stereo";
    mic.inputChannels = {2};
    hardware->add(mic);
    // A tab without a tip gives null and adds nothing. The ids of the others are stored as seen,
    // the state a long-time user would have.
    QSet<QString> seen;
    for (const SettingsTab tab : allSettingsTabs)
        if (const SettingsTip* tip = SettingsTip::forTab(tab))
            seen.insert(tip->id);
    prefs->setSeenTips(seen);
    const QFont kept = QApplication::font();
    // The first pass uses the desktop's own font size and the second 16 points. The window is
    // built anew inside the loop, after the font is set, so all its widgets start out under that
    // font.
    for (const double points : {kept.pointSizeF(), 16.0}) {
        QFont desktop = kept;
        desktop.setPointSizeF(points);
        QApplication::setFont(desktop);
        SettingsWindowController settings(std::make_unique<IdleDictation>(), nullptr,
                                          {prefs.get(), &usage, &Updates::shared(), store});
        settings.show(SettingsTab::shortcut);
        for (const QSize size : {SettingsWindowController::minimumSize, QSize(720, 580)})
            for (const SettingsTab tab : allSettingsTabs) {
                // Names the tab, size and font in a failure message, since the same checks run for
                // each combination.
                SCOPED_TRACE(QString("%1 at %2x%3 under a %4-point font")
                                 .arg(rawValue(tab))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(points)
                                 .toStdString());
                settings.show(tab);
                settings.window()->resize(size);
                // One pass of the event loop can post more layout work, for example when wrapped
                // text changes height, so a few passes let the page settle before it is measured.
                for (int i = 0; i < 4; ++i)
                    QApplication::processEvents();
                auto* page = qobject_cast<QAbstractScrollArea*>(settings.view()->detail());
                ASSERT_TRUE(page);
                EXPECT_TRUE(cutOffWidgets(*page).isEmpty())
                    << cutOffWidgets(*page).join(" | ").toStdString();
                EXPECT_TRUE(cutTexts(*page).isEmpty()) << cutTexts(*page).join(" | ").toStdString();
            }
    }
    // The font belongs to the whole application. Left at 16 points, it would change the layout in
    // later tests.
    QApplication::setFont(kept);
}

// The keys are in one place at a time, and in sight: when the window opens the ring shows on the
// sidebar; Tab from there brings the keys into a pane scrolled away from its first control, which
// the pane scrolls back to, and the sidebar's row no longer says it has them.
TEST_F(SettingsWindowControllerTest, TheKeysAreInOnePlaceAndInSight) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsWindowController settings(std::make_unique<IdleDictation>(), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), store});
    settings.show(SettingsTab::writing);
    QWidget* window = settings.window();
    // QApplication reports a focus widget only for the active window, so without this the checks
    // on the keys below would have nothing to read.
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    // Qt sets this attribute on a window when focus moves by keyboard, and styles may draw the
    // focus ring only while it is set.
    EXPECT_TRUE(window->testAttribute(Qt::WA_KeyboardFocusChange)) << "no ring when it opens";
    QListWidget* sidebar = settings.view()->sidebar();
    // Asks the accessibility tree, as a screen reader would, whether the Writing row claims the
    // focus. A list without an interface, or without such a row, counts as no.
    const auto rowHasTheKeys = [sidebar] {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar);
        for (int i = 0; list && i < list->childCount(); ++i)
            if (QAccessibleInterface* row = list->child(i);
                row && row->text(QAccessible::Name) == "Writing")
                return bool(row->state().focused);
        return false;
    };
    sidebar->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(rowHasTheKeys());
    auto* page = qobject_cast<QScrollArea*>(settings.view()->detail());
    ASSERT_TRUE(page);
    // Scrolled to the bottom, the pane has its first control out of sight above, so Tab passes the
    // test only if the pane scrolls back.
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    QTest::keyClick(sidebar, Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    ASSERT_TRUE(now && page->widget()->isAncestorOf(now)) << "the keys did not go to the pane";
    // The control's rectangle is moved into the viewport's coordinates and must lie wholly inside
    // it; a control showing only in part fails. The ancestor check above has to come first, as
    // mapTo needs a parent of the widget.
    const QRect box(now->mapTo(page->viewport(), QPoint()), now->size());
    EXPECT_TRUE(page->viewport()->rect().contains(box))
        << "the control with the keys is at " << box.top() << " of a view "
        << page->viewport()->height() << " high";
    EXPECT_FALSE(rowHasTheKeys()) << "the sidebar's row says it has the keys too";
}

// Tab through a pane of the smallest window brings each control into sight with the words that go
// with it, a check box with its hint below it, however far down the pane they lie.
TEST_F(SettingsWindowControllerTest, TabBringsEachControlIntoSightWithItsWords) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsWindowController settings(std::make_unique<IdleDictation>(), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), store});
    for (const SettingsTab tab : {SettingsTab::writing, SettingsTab::general}) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        settings.show(tab);
        QWidget* window = settings.window();
        window->resize(SettingsWindowController::minimumSize);
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
        auto* page = qobject_cast<QScrollArea*>(settings.view()->detail());
        ASSERT_TRUE(page);
        settings.view()->sidebar()->setFocus(Qt::TabFocusReason);
        const auto inSight = [page](const QWidget* widget) {
            return page->viewport()->rect().contains(
                QRect(widget->mapTo(page->viewport(), QPoint()), widget->size()));
        };
        // Counts the visible hints met on the way, so that the loop cannot pass without having
        // checked enough of them.
        int hints = 0;
        // The loop ends when the focus leaves the pane. Sixty presses is only a ceiling, in case
        // Tab goes round inside the pane for ever.
        for (int press = 0; press < 60; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            QWidget* now = QApplication::focusWidget();
            if (!now || !page->widget()->isAncestorOf(now))
                break;
            EXPECT_TRUE(inSight(now)) << now->accessibleName().toStdString();
            // A hint is a label beside the control, under the same direct parent, with the object
            // name "description". Hidden ones are passed over, as they have no place on the page
            // to be cut.
            for (const auto* words :
                 now->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (words->objectName() == "description" && words->isVisible()) {
                    ++hints;
                    EXPECT_TRUE(inSight(words)) << "cut: " << words->text().toStdString();
                }
        }
        EXPECT_GT(hints, 2) << "Tab met no check box with a hint";
    }
}

TEST_F(SettingsWindowControllerTest, ClosingTheWindowEndsThePollAndTheRecording) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsWindowController settings(std::make_unique<IdleDictation>(), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), store});
    settings.show(SettingsTab::shortcut);
    EXPECT_TRUE(settings.model().polling());
    // A bare QObject takes the monitor's place, so recording can start without listening to real
    // keys.
    settings.model().makeMonitor = [](SettingsModel&) {
        return std::make_unique<QObject>();
    };
    settings.model().startRecording();
    // Closing alone must stop both: the test calls neither stopRecording() nor another tab's
    // show() before it looks.
    settings.window()->close();
    EXPECT_FALSE(settings.model().polling());
    EXPECT_FALSE(settings.model().recording());
}

} // namespace

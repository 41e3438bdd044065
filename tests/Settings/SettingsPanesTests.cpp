/*
 * Builds real settings panes over simulated stores and audio hardware and reads back what they
 * draw, in which order, and whether their controls survive a change. The panes get little room on
 * purpose, since cut texts and scrolling show up only when space is short. Widgets are found by
 * object name, text or accessible name, so the tests depend on those strings. In the scroll test a
 * setting is changed through Preferences and then by a click, and the event queue runs before each
 * result is read.
 */
#include "DrawnText.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "QtPrinters.h"
#include "Settings/DictionaryPane.h"
#include "Settings/GeneralPane.h"
#include "Settings/SettingsView.h"
#include "Settings/ShortcutPane.h"
#include "Settings/WritingPane.h"
#include "SettingsPanesFixture.h"
#include "VocabWords.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

class SettingsPanesTest : public SettingsPanesFixture {};

TEST_F(SettingsPanesTest, AWaitingUpdateIsNamedFirstAndBadgedUpdate) {
    Updates updates(std::make_shared<Platform::Sim::MemorySettingsStore>());
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsView view(*model, *prefs, usage, updates);
    // The view and the pane share one Updates, so the badge and the section order answer to the
    // same change.
    GeneralPane pane(*model, *prefs, updates);
    // The sections shown, as they are laid out down the page.
    const auto order = [&pane] {
        // The pane is not shown in this test, so isVisibleTo asks whether a section would show if
        // the pane did; isVisible would be false for all of them. Spacers and widgets without an
        // object name are skipped.
        QStringList ids;
        QLayout* column = pane.widget()->layout();
        for (int i = 0; i < column->count(); ++i)
            if (QWidget* widget = column->itemAt(i)->widget();
                widget && widget->isVisibleTo(pane.widget()) && !widget->objectName().isEmpty())
                ids << widget->objectName();
        return ids;
    };
    // This also proves that the section is shown: a missing one gives -1, which cannot equal an
    // index plus one.
    EXPECT_EQ(order().indexOf("whatsNew"), order().indexOf("games") + 1);
    updates.setAvailable(QString("9.9"));
    pane.refresh();
    // With an update waiting the section moves up to the second place, index 1.
    EXPECT_EQ(order().indexOf("whatsNew"), 1);
    EXPECT_EQ(view.badge(SettingsTab::general), "Update");
    bool named = false;
    for (auto* label : pane.widget()->findChildren<QLabel*>())
        named = named || label->text() == "Tavrin 9.9 is ready to install";
    EXPECT_TRUE(named);
}

// In a pane as narrow as the smallest window gives it, a text too long for its place stays
// inside the page, ends with "…" and shows whole in a tooltip; a text that fits shows whole.
TEST_F(SettingsPanesTest, CutTextEndsWithAnEllipsisAndShowsWholeInATooltip) {
    const QString spokenForms = "tav rin, tav reen, tavin, tavran, tavren, tovrin";
    const QString deviceName = "Family 17h/19h HD Audio Controller Analog Stereo";
    const QString appID = "org.example.SomeApplicationWithAVeryLongIdentifier";
    prefs->setVocabulary({word("Tavrin", spokenForms)});
    Platform::Sim::SimAudioDevice mic;
    mic.id = 7;
    mic.uid = "alsa_input.pci-0000_0a_00.6.analog-stereo";
    mic.name = deviceName;
    mic.inputChannels = {2};
    hardware->add(mic);
    // The device has to be the chosen one, because the test finds the picker by its current text.
    prefs->setMicrophoneUID(*mic.uid);
    prefs->setPauseApps({appID});
    DictionaryPane dictionary(*prefs);
    GeneralPane general(*model, *prefs, Updates::shared());
    for (QScrollArea* pane : std::initializer_list<QScrollArea*>{&dictionary, &general}) {
        pane->resize(452, 700);
        pane->show();
    }
    // Lets the layouts settle at the new width before anything is measured.
    QApplication::processEvents();

    const auto field = [&](const QString& name) -> QWidget* {
        return dictionary.widget()->findChild<QLineEdit*>(name);
    };
    // Gives null when no picker has the full name as its current text, and the ASSERT below then
    // fails under the name of the place.
    const auto picker = [&]() -> QWidget* {
        for (auto* menu : general.widget()->findChildren<QComboBox*>())
            if (menu->currentText() == deviceName)
                return menu;
        return nullptr;
    };
    const auto appName = [&]() -> QWidget* {
        for (auto* label : general.widget()->findChildren<QLabel*>())
            if (label->text() == appID)
                return label;
        return nullptr;
    };
    struct Place {
        const char* name;
        QScrollArea* pane;
        QString whole;
        std::function<QWidget*()> widget;
        bool cut;
    };
    const Place places[] = {
        {"a written form that fits", &dictionary, "Tavrin", [&] { return field("written"); },
         false},
        {"the spoken forms", &dictionary, spokenForms, [&] { return field("spoken"); }, true},
        {"the microphone picker's device", &general, deviceName, picker, true},
        {"a paused app's name", &general, appID, appName, true},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        QWidget* shown = place.widget();
        ASSERT_TRUE(shown);
        QWidget* page = place.pane->viewport();
        const QRect box(shown->mapTo(page, QPoint(0, 0)), shown->size());
        EXPECT_LE(box.right(), page->width()) << "reaches past the page";
        // Compares what the widget draws, not its text property, which can hold the whole string
        // while only a part is visible.
        const QString drawn = drawnTexts(*shown).join("");
        if (!place.cut) {
            EXPECT_EQ(drawn, place.whole);
            continue;
        }
        EXPECT_TRUE(drawn.endsWith("…")) << drawn.toStdString();
        // Without the ellipsis the rest must be a beginning of the full text. The size check rules
        // out a lone "…", because every text starts with the empty rest it would leave.
        EXPECT_TRUE(drawn.size() > 1 && place.whole.startsWith(drawn.chopped(1)))
            << drawn.toStdString();
        const QPoint middle = shown->rect().center();
        // Asks for the tooltip as a resting mouse would, without waiting for one.
        QHelpEvent ask(QEvent::ToolTip, middle, shown->mapToGlobal(middle));
        QApplication::sendEvent(shown, &ask);
        EXPECT_EQ(QToolTip::text(), place.whole);
        // QToolTip holds one text for the whole application, so this one is put away before the
        // next place is checked.
        QToolTip::hideText();
    }
}

// A change of a setting, from the pane or from elsewhere, updates the pane's controls in place:
// the switch is the same widget, shows the new value, and the page stays scrolled where it was.
TEST_F(SettingsPanesTest, AChangeKeepsThePanesControlsAndItsScroll) {
    prefs->setVocabulary({word("Parakeet", "para keet"), word("Loom", "")});
    struct Case {
        const char* name;
        // Returns a new pane that the caller owns; check below puts it in a unique_ptr.
        std::function<QScrollArea*()> make;
        QString control;
        std::function<bool()> value;
        std::function<void(bool)> change;
    };
    const Case cases[] = {
        {"General", [&] { return new GeneralPane(*model, *prefs, Updates::shared()); },
         "Play sounds", [&] { return prefs->playSounds(); },
         [&](bool on) {
             prefs->setPlaySounds(on);
         }},
        {"Shortcut", [&] { return new ShortcutPane(*model, *prefs, dictation.appState); },
         "Esc cancels while recording", [&] { return prefs->escToCancel(); },
         [&](bool on) {
             prefs->setEscToCancel(on);
         }},
        {"Writing", [&] { return new WritingPane(*prefs); }, "Lists",
         [&] { return prefs->smartLists(); },
         [&](bool on) {
             prefs->setSmartLists(on);
         }},
        {"Dictionary", [&] { return new DictionaryPane(*prefs); }, "Learn from my fixes",
         [&] { return prefs->learnFromFixes(); },
         [&](bool on) {
             prefs->setLearnFromFixes(on);
         }},
    };
    // A failed ASSERT returns from the function it stands in. Inside this lambda it ends one case,
    // and the loop goes on with the next.
    const auto check = [](const Case& c) {
        std::unique_ptr<QScrollArea> pane(c.make());
        pane->resize(452, 260);
        pane->show();
        QApplication::processEvents();
        // Turns null when the checkbox is deleted, which is how a rebuilt pane is noticed.
        QPointer<QCheckBox> control;
        for (auto* box : pane->widget()->findChildren<QCheckBox*>())
            if (box->text() == c.control || box->accessibleName() == c.control)
                control = box;
        ASSERT_TRUE(control);
        QScrollBar* bar = pane->verticalScrollBar();
        // setValue stops at the maximum, so a page too short to reach 200 could not show that its
        // scroll is kept.
        ASSERT_GT(bar->maximum(), 200);
        bar->setValue(200);
        const bool before = c.value();
        // Flips the setting and flips it back, so both steps are real changes. From true it goes
        // to false and to true again, and the click below then makes it false.
        for (const bool on : {!before, before}) {
            c.change(on);
            QApplication::processEvents();
            EXPECT_EQ(bar->value(), 200);
            ASSERT_TRUE(control) << "the pane made its controls anew";
            EXPECT_EQ(control->isChecked(), on);
        }
        // The pane's own switch changes the setting the same way.
        control->click();
        QApplication::processEvents();
        EXPECT_EQ(c.value(), !before);
        EXPECT_EQ(bar->value(), 200);
        EXPECT_TRUE(control) << "the pane made its controls anew";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

} // namespace

/*
 * Checks the dictionary settings from the rules up to the widgets. The first two tests call static
 * functions that need no window: adding or merging a word, and keeping a word's scope of
 * application kinds in order. The rest build a DictionaryPane on the fixture's preferences, drive
 * its fields by signals, events or direct calls, and look at the stored vocabulary and at the
 * layout and focus order.
 */
#include "QtPrinters.h"
#include "Settings/AppKinds.h"
#include "Settings/DictionaryPane.h"
#include "SettingsPanesFixture.h"
#include "VocabWords.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using Scope = AppScope;
using C = AppCategory;

TEST(DictionaryAdd, AddsNewWordsOnTopAndMergesTheFirstOneWrittenTheSameWay) {
    // The id for a new entry is passed in, so the result can be compared whole; a merge leaves it
    // unused.
    const QUuid fresh = QUuid::createUuid();
    const auto parakeet = word("Parakeet", "para keet", true, std::vector{C::email});

    // A blank written form adds nothing.
    EXPECT_EQ(DictionaryPane::added({}, " \t ", "x", {}, fresh), std::nullopt);

    // A new word: both texts trimmed, no learned flag, the form's scope, the spoken text as typed.
    const auto one =
        DictionaryPane::added({parakeet}, "  Loom  ", "  a,b ", std::vector{C::code}, fresh);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 2u);
    EXPECT_EQ((*one)[0], (VocabEntry{fresh, "Loom", "a,b", std::nullopt, std::vector{C::code}}));
    EXPECT_EQ((*one)[1], parakeet);

    struct Merge {
        const char* name;
        QString storedSpoken;
        QString typedSpoken;
        QString expected;
    };
    // Merging splits both texts at commas, drops blank parts and joins the rest with ", ". Typed
    // forms are compared with the stored ones regardless of case, so "Para Keet" is dropped. They
    // are not compared with each other, so "x, x" adds two.
    const Merge merges[] = {
        {"new forms follow the entry's own", "para keet", "Para Keet, pair a keet",
         "para keet, pair a keet"},
        {"a form typed twice is added twice", "para keet", "x, x", "para keet, x, x"},
        {"an empty input tidies the stored forms", "x,y , ,z", "", "x, y, z"},
    };
    for (const auto& m : merges) {
        SCOPED_TRACE(m.name);
        auto stored = parakeet;
        stored.spoken = m.storedSpoken;
        // Stands before the stored word, so the merged entry has to move from second place to the
        // top.
        const auto other = word("Other", "");
        const auto merged =
            DictionaryPane::added({other, stored}, "PARAKEET", m.typedSpoken, std::nullopt, fresh);
        ASSERT_TRUE(merged);
        ASSERT_EQ(merged->size(), 2u);
        const auto& top = (*merged)[0];
        EXPECT_EQ(top.id, parakeet.id);
        EXPECT_EQ(top.written, "PARAKEET");
        EXPECT_EQ(top.spoken, m.expected);
        EXPECT_EQ(top.learned, true);
        // The form passed nullopt, which means everywhere, yet the entry keeps its own narrower
        // scope, as it keeps its id and learned flag.
        EXPECT_EQ(top.apps, std::vector{C::email});
        EXPECT_EQ((*merged)[1], other);
    }

    // Only the first of two entries written the same way is merged.
    const auto twin = word("parakeet", "p");
    const auto both = DictionaryPane::added({parakeet, twin}, "Parakeet", "q", {}, fresh);
    ASSERT_EQ(both->size(), 2u);
    // The match ignores case, so both entries fit; the first takes the new form and the second
    // stays as it was.
    EXPECT_EQ((*both)[0].id, parakeet.id);
    EXPECT_EQ((*both)[1], twin);
}

TEST(AppScopeMenu, KeepsScopesCanonicalAndSummarisesThem) {
    Scope scope;
    // Starts from nullopt, meaning everywhere: ticking the first kind narrows the scope to it, and
    // ticking the last one turns the full list back into nullopt.
    for (const auto kind : allAppCategories)
        scope = AppScopeMenu::toggled(scope, kind, true);
    EXPECT_EQ(scope, std::nullopt) << "all seven kinds mean everywhere";
    // Taking away the last kind also gives nullopt, not an empty list, so "everywhere" has a
    // single stored form.
    EXPECT_EQ(AppScopeMenu::toggled(std::vector{C::code}, C::code, false), std::nullopt);
    scope = AppScopeMenu::toggled(std::nullopt, C::email, true);
    scope = AppScopeMenu::toggled(scope, C::messaging, true);
    // Email was ticked first, but the list comes in a fixed order and not in the order of ticking.
    EXPECT_EQ(scope, (std::vector{C::messaging, C::email}));
    EXPECT_EQ(AppScopeMenu::summary(scope), "Chat + Email");
    // Two kinds are named by their short titles; with a third the summary turns into a count.
    EXPECT_EQ(AppScopeMenu::summary(AppScopeMenu::toggled(scope, C::terminal, true)),
              "3 kinds of apps");
    EXPECT_EQ(AppScopeMenu::summary(std::vector{C::aiChat}), "AI");
    EXPECT_EQ(AppScopeMenu::summary(std::nullopt), "Everywhere");
    EXPECT_EQ(AppScopeMenu::summary(std::vector<C>{}), "Everywhere");
}

class DictionaryPaneTest : public SettingsPanesFixture {};

TEST_F(DictionaryPaneTest, WordEmptiedInPlaceIsNotStoredAndComesBackOnLeaving) {
    prefs->setVocabulary({word("Parakeet", "para keet")});
    DictionaryPane pane(*prefs);
    auto* written = pane.widget()->findChild<QLineEdit*>("written");
    ASSERT_TRUE(written);
    written->setText("  ");
    // setText does not emit textEdited, which Qt keeps for edits by the user, so the signals of
    // typing and leaving are sent by hand.
    emit written->textEdited("  ");
    emit written->editingFinished();
    EXPECT_EQ(written->text(), "Parakeet");
    // A second Preferences on the same store shows what was really stored, not what the first one
    // holds in memory.
    Preferences reloaded(store);
    ASSERT_EQ(reloaded.vocabulary().size(), 1u);
    EXPECT_EQ(reloaded.vocabulary()[0].written, "Parakeet");
    EXPECT_EQ(reloaded.vocabulary()[0].spoken, "para keet");

    // A real edit is stored at once, as typed.
    emit written->textEdited("Parakeets");
    // No editingFinished was sent: the edit signal alone stores the word.
    EXPECT_EQ(prefs->vocabulary()[0].written, "Parakeets");
}

TEST_F(DictionaryPaneTest, AWordRowShowsItsTextFromTheStartAndItsScopeWithItsArrowBeside) {
    prefs->setVocabulary(
        {word("Parakeet", "para keet, pair a keet, parra keat, perry kit, para kit", true,
              Scope{std::vector{C::messaging, C::email}})});
    DictionaryPane pane(*prefs);
    pane.resize(452, 900);
    pane.show();
    // Lets the layout and show events run before positions and sizes are read.
    QApplication::processEvents();
    auto* spoken = pane.widget()->findChild<QLineEdit*>("spoken");
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->cursorPosition(), 0) << "the field shows the end of its text";
    // Puts the cursor at the end without selecting. The focus event is then sent straight to the
    // field, so the test does not depend on the window being active.
    spoken->end(false);
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(spoken, &left);
    EXPECT_EQ(spoken->cursorPosition(), 0) << "left, the field goes back to its start";
    for (AppScopeMenu* menu : all<AppScopeMenu>(*pane.widget())) {
        const std::string summary = menu->text().toStdString();
        EXPECT_FALSE(menu->textRect().intersects(menu->arrowRect())) << summary;
        // The text area must hold the whole summary at its natural width, so nothing is cut off.
        EXPECT_GE(menu->textRect().width(), menu->fontMetrics().horizontalAdvance(menu->text()))
            << summary;
        EXPECT_TRUE(menu->rect().contains(menu->arrowRect())) << summary;
        // The kinds read as their titles: an "&" is not taken for a keyboard mnemonic.
        QStringList kinds;
        // iconText gives the action's text without its mnemonic marks: a bare "&" would be lost,
        // while "&&" comes back as "&". Separators and the "Everywhere" entry are not kinds and
        // are left out.
        for (QAction* action : menu->menu()->actions())
            if (!action->isSeparator() && action->text() != "Everywhere")
                kinds << action->iconText();
        QStringList titles;
        for (const AppCategory kind : allAppCategories)
            titles << AppKinds::naming(kind).title;
        EXPECT_EQ(kinds, titles);
        // Makes sure that at least one title has an "&", without which the comparison would not
        // test the mnemonics.
        EXPECT_TRUE(titles.contains("Messages & chat"));
    }
}

TEST_F(DictionaryPaneTest, ReturnInAWordRowNeverAddsTheFormsWord) {
    prefs->setVocabulary({word("Parakeet", "")});
    DictionaryPane pane(*prefs);
    // Leaves a word waiting in the form, which a Return handled in the wrong place would add.
    pane.written = "Loom";
    pane.refresh();
    auto* spoken = pane.widget()->findChild<QLineEdit*>("spoken");
    ASSERT_TRUE(spoken);
    emit spoken->returnPressed();
    // Still one word: Return in the row did not reach the form.
    EXPECT_EQ(prefs->vocabulary().size(), 1u);
    // Return in the form adds it, and the form starts afresh.
    emit pane.writtenField()->returnPressed();
    ASSERT_EQ(prefs->vocabulary().size(), 2u);
    EXPECT_EQ(prefs->vocabulary()[0].written, "Loom");
    EXPECT_TRUE(pane.written.isEmpty());
}

// A word added comes first in "Your words" and first to Tab among them, before the older words.
TEST_F(DictionaryPaneTest, TabFollowsTheWordsAsTheyStandAlsoAfterOneIsAdded) {
    prefs->setVocabulary({word("Parakeet", "para keet")});
    DictionaryPane pane(*prefs);
    pane.resize(452, 900);
    pane.show();
    pane.written = "Loom";
    pane.add();
    QApplication::processEvents();
    QList<QLineEdit*> fields;
    for (auto* edit : pane.widget()->findChildren<QLineEdit*>("written"))
        fields << edit;
    ASSERT_EQ(fields.size(), 2);
    // findChildren follows the tree of objects, not the places on screen, so the two fields are
    // told apart by their text.
    QLineEdit* loom = fields[0]->text() == "Loom" ? fields[0] : fields[1];
    QLineEdit* parakeet = loom == fields[0] ? fields[1] : fields[0];
    EXPECT_EQ(parakeet->text(), "Parakeet");
    // Both positions are mapped to the same widget, since y values within different parents cannot
    // be compared.
    EXPECT_LT(loom->mapTo(pane.widget(), QPoint()).y(),
              parakeet->mapTo(pane.widget(), QPoint()).y());
    int steps = 0;
    QWidget* reached = loom;
    // The focus chain also holds widgets that Tab skips, so only those accepting Tab are counted.
    // The chain is a ring; the limit of 20 ends the walk if the older word is never reached.
    while (reached != parakeet && steps < 20) {
        reached = reached->nextInFocusChain();
        steps += reached->focusPolicy() & Qt::TabFocus ? 1 : 0;
    }
    EXPECT_EQ(reached, parakeet) << "Tab goes from the new word elsewhere first";
    // At most four Tab stops may lie on the way, the older word's field included, so a detour
    // through the rest of the pane fails.
    EXPECT_LE(steps, 4) << "Tab goes from the new word elsewhere first";
}

} // namespace

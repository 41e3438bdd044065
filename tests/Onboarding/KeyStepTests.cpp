/*
 * Checks the page where the talk key is chosen, from the offers it makes to the recording of a
 * combination. A clicked tile or a recorded press is stored in the preferences and applied by the
 * engine, and the tests follow it through both. Recording is a state of the page: it starts at the
 * combination tile, suspends the engine's key, and ends with an accepted combination, Esc, another
 * tile or the end of the page itself. Key presses are sent as Qt events that carry the X keycode.
 */
#include "Onboarding/KeyStep.h"
#include "OnboardingPages.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/VirtualKeyCodes.h"

#include <QKeyEvent>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

namespace KeyCode = Platform::KeyCode;

class KeyStepTest : public OnboardingPagesTest {};

// Where Fn can be heard it is offered first; where it cannot, right Control leads, a stored Fn
// selects nothing and says why.
TEST_F(KeyStepTest, KeyPageOffersTheKeysThisKeyboardCanSend) {
    // The order matters: the false pass comes last and leaves Fn unheard, which the page built
    // after the loop relies on.
    for (bool fnHeard : {true, false}) {
        keys->unseenKeys.clear();
        if (!fnHeard)
            keys->unseenKeys.insert(KeyCode::fn);
        QStringList names;
        for (const auto& offer : KeyStep::offers())
            names << offer.line;
        QStringList expected{"Bottom-right key", "Easy reach", "Right thumb", "Your own keys"};
        if (fnHeard)
            expected.prepend("Bottom-left key");
        EXPECT_EQ(names, expected);
    }
    // The default Hotkey is Fn, which has no tile now, so no tile may be selected.
    prefs->setHotkey(Hotkey{});
    model->setStep(Step::key);
    KeyStep page(*model);
    for (auto* tile : page.findChildren<KeyChoice*>())
        EXPECT_FALSE(tile->selected()) << tile->text().toStdString();
    EXPECT_TRUE(texts(page).contains(
        "Fn never reaches this desktop, so Tavrin can't hear it. Pick another key."));
    EXPECT_EQ(buttons(page), (QStringList{"Right Ctrl", "Right Alt", "Right Super",
                                          "Key combination", "Continue"}));

    button(page, "Right Alt")->click();
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Hotkey::Kind::modifier, KeyCode::rightOption, 0}));
    // Setting the hotkey straight in the preferences above did not count, so the 1 comes from the
    // click.
    EXPECT_EQ(engine.hotkeysApplied, 1);
    EXPECT_TRUE(static_cast<KeyChoice*>(button(page, "Right Alt"))->selected());
    EXPECT_FALSE(texts(page).join(" ").contains("Fn never"));
}

// The key tiles, all of one size, stand in even rows, each centred on the page: where three fit
// on a row, four two over two and five three over two, never one tile alone at the left; where
// two fit, five stand two, two and one.
TEST_F(KeyStepTest, KeyTilesStandInEvenCentredRows) {
    model->setStep(Step::key);
    const struct {
        bool fnHeard;
        int fitting; // tiles a row has room for
        std::vector<int> rows;
    } cases[]{{false, 3, {2, 2}}, {true, 3, {3, 2}}, {true, 2, {2, 2, 1}}};
    for (const auto& [fnHeard, fitting, rows] : cases) {
        SCOPED_TRACE(fnHeard ? "with Fn" : "without Fn");
        SCOPED_TRACE(fitting);
        keys->unseenKeys.clear();
        if (!fnHeard)
            keys->unseenKeys.insert(KeyCode::fn);
        KeyStep page(*model);
        const QList<KeyChoice*> tiles = page.findChildren<KeyChoice*>();
        ASSERT_FALSE(tiles.isEmpty());
        for (auto* tile : tiles)
            EXPECT_EQ(tile->size(), tiles.front()->size()) << tile->text().toStdString();
        // Room for the wanted number of tiles with 10 pixels each and 4 to spare, but not for one
        // more: with tiles 100 wide, three get 334, and a fourth would need at least 400.
        page.resize(fitting * (tiles.front()->width() + 10) + 4, 560);
        page.show();
        settle();
        // Rows are found by the tiles' top edges. The map sorts them, so counts runs from the top
        // row down, the order in which the cases list them.
        std::map<int, std::vector<QRect>> byRow;
        for (auto* tile : page.findChildren<KeyChoice*>())
            byRow[tile->mapTo(&page, QPoint(0, 0)).y()].push_back(
                QRect(tile->mapTo(&page, QPoint(0, 0)), tile->size()));
        std::vector<int> counts;
        for (const auto& [top, tiles] : byRow) {
            counts.push_back(int(tiles.size()));
            // A null QRect united with another gives that other, so the span starts as the first
            // tile and grows to cover the row.
            QRect span;
            for (const auto& tile : tiles)
                span |= tile;
            // One pixel is allowed because whole-number centres round.
            EXPECT_NEAR(span.center().x(), page.width() / 2, 1) << "row at " << top;
        }
        EXPECT_EQ(counts, rows);
    }
}

TEST_F(KeyStepTest, AKeyCombinationIsRecordedFromTheNextPressWithAModifier) {
    model->setStep(Step::key);
    KeyStep page(*model);
    page.show();
    button(page, "Key combination")->click();
    EXPECT_TRUE(page.recording());
    // The Qt key is left unknown, so the page has to tell the key from the native scan code.
    const auto press = [&page](std::uint16_t keyCode, Qt::KeyboardModifiers held) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, held,
                        Platform::Linux::xKeycodeFor(keyCode).value(), 0, 0);
        QCoreApplication::sendEvent(&page, &event);
    };
    // A refused combination does not end the recording, so the next press is still taken.
    press(KeyCode::v, Qt::ControlModifier);
    EXPECT_TRUE(
        texts(page).contains("Ctrl+V is used for typing or switching apps. Press another key."));
    EXPECT_TRUE(page.recording());
    press(KeyCode::d, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(page.recording());
    EXPECT_EQ(prefs->hotkey(),
              (Hotkey{Hotkey::Kind::combo, KeyCode::d, Hotkey::control | Hotkey::shift}));
    EXPECT_TRUE(static_cast<KeyChoice*>(button(page, "Key combination"))->selected());

    // Starting again does not clear the stored combination; Esc leaves it as it was.
    button(page, "Key combination")->click();
    press(KeyCode::escape, {});
    EXPECT_FALSE(page.recording());
    EXPECT_EQ(prefs->hotkey().keyCode, KeyCode::d);
}

// While a combination is recorded its tile is the marked one, and no other.
TEST_F(KeyStepTest, TheCombinationTileIsMarkedWhileItIsRecorded) {
    prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, KeyCode::rightControl, 0});
    model->setStep(Step::key);
    KeyStep page(*model);
    page.show();
    // Reads the page as shown: pending updates settle first, and hidden tiles are left out.
    const auto marked = [&page] {
        settle();
        QStringList names;
        for (auto* tile : page.findChildren<KeyChoice*>())
            if (tile->isVisibleTo(&page) && tile->selected())
                names << tile->text();
        return names;
    };
    EXPECT_EQ(marked(), QStringList{"Right Ctrl"});
    button(page, "Key combination")->click();
    ASSERT_TRUE(page.recording());
    EXPECT_EQ(marked(), QStringList{"Key combination"});
    const QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, {},
                        Platform::Linux::xKeycodeFor(KeyCode::escape).value(), 0, 0);
    QCoreApplication::sendEvent(&page, const_cast<QKeyEvent*>(&esc));
    EXPECT_EQ(marked(), QStringList{"Right Ctrl"}) << "cancelled, the stored key is marked again";
}

// The registered talk key is let go while a key is recorded, so pressing it then does not
// dictate; every way out of the recording brings back exactly one key.
TEST_F(KeyStepTest, RecordingSuspendsTheTalkKeyUntilAKeyIsBackInPlace) {
    model->setStep(Step::key);
    const auto press = [](QWidget& page, std::uint16_t keyCode, Qt::KeyboardModifiers held) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, held,
                        Platform::Linux::xKeycodeFor(keyCode).value(), 0, 0);
        QCoreApplication::sendEvent(&page, &event);
    };
    struct Way {
        const char* name;
        std::function<void(KeyStep&)> leave;
        // The hotkey that must be stored once the recording is over.
        Hotkey kept;
    };
    const Hotkey before = prefs->hotkey();
    const std::vector<Way> ways{
        {"Esc", [&](KeyStep& page) { press(page, KeyCode::escape, {}); }, before},
        {"a combination",
         [&](KeyStep& page) { press(page, KeyCode::d, Qt::ControlModifier | Qt::AltModifier); },
         Hotkey{Hotkey::Kind::combo, KeyCode::d, Hotkey::control | Hotkey::option}},
        {"a tile", [&](KeyStep& page) { button(page, "Right Super")->click(); },
         Hotkey{Hotkey::Kind::modifier, KeyCode::rightCommand, 0}},
    };
    for (const auto& way : ways) {
        // Undoes the key the previous way stored, so the rows do not depend on their order.
        prefs->setHotkey(before);
        KeyStep page(*model);
        page.show();
        const int applied = engine.hotkeysApplied;
        button(page, "Key combination")->click();
        EXPECT_TRUE(engine.suspended) << way.name;
        way.leave(page);
        EXPECT_FALSE(engine.suspended) << way.name;
        // Exactly one more: zero would mean the key was not applied again, and two that it was
        // applied both on leaving the recording and on choosing the tile.
        EXPECT_EQ(engine.hotkeysApplied, applied + 1) << way.name;
        EXPECT_EQ(prefs->hotkey(), way.kept) << way.name;
    }
    {
        // The inner scope destroys the page while it still records, so its destruction has to
        // bring the key back.
        KeyStep page(*model);
        page.show();
        button(page, "Key combination")->click();
        ASSERT_TRUE(engine.suspended);
    }
    EXPECT_FALSE(engine.suspended) << "a page closed mid-recording left no talk key";
}

} // namespace

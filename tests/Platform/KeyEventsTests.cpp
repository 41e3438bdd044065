/*
 * Checks how a key chord becomes text and a sequence of key events. Each row pairs a paste
 * shortcut with its wording and the full event list, compared in order, so a missing, extra or
 * swapped event fails. Chords built by hand then cover a key without modifiers and a text with
 * several.
 */
#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform;
namespace Flag = EventFlag;

// Nonzero, so an event that lost its tag would differ from the expected one.
constexpr std::int64_t tag = 0x54455354;

// Each paste shortcut is the chord a person reads for it, and its events press the left-hand
// modifiers around the key, each event carrying the tag and the device bits of what is held.
TEST(KeyChords, EachPasteShortcutIsTheChordItsNameSays) {
    struct Case {
        PasteShortcut shortcut;
        const char* text;
        std::vector<KeyEvent> events;
    };
    const std::uint64_t control = Flag::control | Flag::leftControl;
    const std::uint64_t shift = Flag::shift | Flag::leftShift;
    // Flags show the state after each event: pressing Ctrl already carries its bits, and releasing
    // it carries 0. With two modifiers the release runs in reverse, so Shift goes up first and its
    // event still holds Ctrl.
    const Case cases[] = {
        {PasteShortcut::standard,
         "Ctrl+V",
         {{EventType::flagsChanged, KeyCode::leftControl, control, tag},
          {EventType::keyDown, KeyCode::v, control, tag},
          {EventType::keyUp, KeyCode::v, control, tag},
          {EventType::flagsChanged, KeyCode::leftControl, 0, tag}}},
        {PasteShortcut::terminal,
         "Ctrl+Shift+V",
         {{EventType::flagsChanged, KeyCode::leftControl, control, tag},
          {EventType::flagsChanged, KeyCode::leftShift, control | shift, tag},
          {EventType::keyDown, KeyCode::v, control | shift, tag},
          {EventType::keyUp, KeyCode::v, control | shift, tag},
          {EventType::flagsChanged, KeyCode::leftShift, control, tag},
          {EventType::flagsChanged, KeyCode::leftControl, 0, tag}}},
        {PasteShortcut::primarySelection,
         "Shift+Insert",
         {{EventType::flagsChanged, KeyCode::leftShift, shift, tag},
          {EventType::keyDown, KeyCode::insert, shift, tag},
          {EventType::keyUp, KeyCode::insert, shift, tag},
          {EventType::flagsChanged, KeyCode::leftShift, 0, tag}}},
    };
    for (const Case& row : cases) {
        const KeyChord chord = chordOf(row.shortcut);
        EXPECT_EQ(chordText(chord), row.text);
        EXPECT_EQ(chordEvents(chord, tag), row.events) << row.text;
    }
}

TEST(KeyChords, AKeyAloneIsItsOwnDownAndUp) {
    // With no modifier flags there is nothing to press around the key, so no flagsChanged events
    // appear.
    const KeyChord tab{0, KeyCode::tab};
    EXPECT_EQ(chordEvents(tab, 0), (std::vector<KeyEvent>{{EventType::keyDown, KeyCode::tab, 0, 0},
                                                          {EventType::keyUp, KeyCode::tab, 0, 0}}));
    // The general modifier bits are enough for the text, without the left-hand ones; option reads
    // as Alt and command as Super.
    EXPECT_EQ(chordText({Flag::control | Flag::option | Flag::command, KeyCode::s}),
              "Ctrl+Alt+Super+S");
}

} // namespace

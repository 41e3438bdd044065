/*
 * Checks how key events are told apart from the keystrokes the program posted itself. Each case
 * posts the same four keystrokes at time 0 and then claims a row of events one after another, so
 * an event's answer depends on those claimed before it.
 */
#include "Platform/Linux/OwnKeystrokes.h"

#include <gtest/gtest.h>

namespace {

using Platform::Linux::OwnKeystrokes;

// Any value other than 0 would serve, since a claim answers 0 for an event that isn't ours.
constexpr std::int64_t tag = 0x54415652;
constexpr unsigned control = 37, v = 55, a = 38;

// What a sequence of raw XTest key events reads as after Ctrl+V was posted: whose each one is.
TEST(OwnKeystrokes, OnlyTheOldestWaitingKeystrokeFromXTestIsOurs) {
    struct Event {
        unsigned keycode;
        bool press;
        bool fromXTest;
        double at;
        std::int64_t expected;
    };
    struct Case {
        const char* label;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"our keystrokes in order",
         {{control, true, true, 0, tag},
          {v, true, true, 0, tag},
          {v, false, true, 0, tag},
          {control, false, true, 0, tag}}},
        {"the same key from the keyboard is not ours",
         {{control, true, false, 0, 0}, {control, true, true, 0, tag}}},
        {"another client's key before ours arrives is not ours",
         {{a, true, true, 0, 0}, {control, true, true, 0, tag}, {v, true, true, 0, tag}}},
        {"a release where our press is awaited is not ours",
         {{control, false, true, 0, 0}, {control, true, true, 0, tag}}},
        {"each keystroke is claimed once",
         {{control, true, true, 0, tag},
          {v, true, true, 0, tag},
          {v, false, true, 0, tag},
          {control, false, true, 0, tag},
          {control, true, true, 0, 0}}},
        {"keystrokes whose events never came are forgotten",
         {{control, true, true, OwnKeystrokes::lifetime + 0.5, 0}}},
    };
    for (const auto& row : cases) {
        // A new object for each row, so that keystrokes left waiting by one case can't be claimed
        // in the next.
        OwnKeystrokes ours;
        // The order counts: the press of control must be claimed before the press of v can be.
        for (const auto& [keycode, press] :
             {std::pair{control, true}, {v, true}, {v, false}, {control, false}})
            ours.posted(keycode, press, tag, 0);
        for (const auto& event : row.events)
            EXPECT_EQ(ours.claim(event.keycode, event.press, event.fromXTest, event.at),
                      event.expected)
                << row.label << ", key " << event.keycode;
    }
}

} // namespace

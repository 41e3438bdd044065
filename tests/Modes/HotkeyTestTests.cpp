#include "Dictation/HotkeyManager.h"
#include "Dictation/Paster.h"
#include "Modes/HotkeyTest.h"
#include "Platform/KeyCodes.h"
#include "SimDesktop.h"

namespace {

using Platform::KeyEvent;
namespace Flag = Platform::EventFlag;

TEST(HotkeyTriggerState, ReferenceCasesOfTheSelfTest) {
    for (const auto& row : HotkeyTest::triggerCases()) {
        const auto state = HotkeyManager::triggerState(row.keyCode, row.flags);
        EXPECT_EQ(state, (HotkeyManager::TriggerState{row.down, row.othersHeld}))
            << row.label.toStdString();
    }
}

// The paste checks of the hot-key self-test, over events made on the simulated desktop.
class HotkeySelfTestPaste : public SimDesktop {};

// Each fault of a paste's events is reported by its own check and by no other.
TEST_F(HotkeySelfTestPaste, EachFaultFailsOnlyItsOwnCheck) {
    const QString shape = "  ✗ paste is not Ctrl down, V down, V up, Ctrl up: ";
    const QString lookAlike = "  ✗ the paste's Ctrl looks like the Right Super talk key";
    const QString untagged =
        "  ✗ a paste key is missing Tavrin's own tag, so a talk key on the same key would see it";
    struct Case {
        const char* label;
        std::function<void(std::vector<KeyEvent>&)> spoil;
        QStringList expected;
    };
    const Case cases[] = {
        {"the paste as built", [](auto&) {}, {}},
        {"one event without the tag",
         [](auto& events) { events[2].sourceUserData = 0; },
         {untagged}},
        {"no V",
         [](auto& events) { events.erase(events.begin() + 1, events.begin() + 3); },
         {shape + "(12, 55, true), (12, 55, false)"}},
        {"V typed without Command",
         [](auto& events) { events[1].flags = 0; },
         {shape + "(12, 55, true), (10, 9, false), (11, 9, true), (12, 55, false)"}},
        {"the right Command's device bit",
         [](auto& events) {
             for (auto& event : events)
                 if (event.flags)
                     event.flags = Flag::command | Flag::rightCommand;
         },
         {lookAlike}},
    };
    for (const auto& row : cases) {
        auto events = Paster::commandVEvents(Platform::keyEvents(), nullptr);
        row.spoil(events);
        EXPECT_EQ(HotkeyTest::pasteProblems(events), row.expected) << row.label;
    }
}

TEST_F(HotkeySelfTestPaste, APasteThatCannotBeBuiltFailsTheMode) {
    keys->unbuildable.insert(Platform::KeyCode::v);
    testing::internal::CaptureStdout();
    const int status = HotkeyTest::run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out,
              "  ✗ paste is not Ctrl down, V down, V up, Ctrl up: (12, 55, true), (12, 55, false)\n"
              "HOTKEYTEST FAILED: 1\n");
}

} // namespace

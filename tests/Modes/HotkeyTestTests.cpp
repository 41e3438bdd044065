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
    const QString lookAlike = "  ✗ the paste's Ctrl looks like the Right Ctrl talk key";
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
         {shape + "(12, 59, true), (12, 59, false)"}},
        {"V typed without Ctrl",
         [](auto& events) { events[1].flags = 0; },
         {shape + "(12, 59, true), (10, 9, false), (11, 9, true), (12, 59, false)"}},
        {"the right Ctrl's device bit",
         [](auto& events) {
             for (auto& event : events)
                 if (event.flags)
                     event.flags = Flag::control | Flag::rightControl;
         },
         {lookAlike}},
    };
    for (const auto& row : cases) {
        auto events = Paster::pasteEvents(Platform::PasteShortcut::standard);
        row.spoil(events);
        EXPECT_EQ(HotkeyTest::pasteProblems(events), row.expected) << row.label;
    }
}

// The mode judges the paste the program posts: on a desktop where every rule holds, it passes.
TEST_F(HotkeySelfTestPaste, ThePasteAsPostedPassesTheMode) {
    testing::internal::CaptureStdout();
    const int status = HotkeyTest::run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "HOTKEYTEST OK: 9 cases + paste + search clock\n");
}

} // namespace

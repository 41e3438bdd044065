/*
 * Tests how HotkeyManager turns raw key events and system hot keys into press, release, interrupt
 * and cancel. A single modifier is watched through an event tap, which the `keys` simulator feeds;
 * a combination and Esc are registered with the `hotKeys` simulator, whose press() tells whether a
 * registration took the key. The fixture's callbacks append a word to `heard`, so one string
 * comparison checks both which reports came and their order. The first two tests need no fixture,
 * as they call the pure functions that read modifier flags.
 */
#include "Dictation/HotkeyManager.h"
#include "Dictation/Paster.h"
#include "Platform/KeyCodes.h"
#include "SimDesktop.h"

namespace {

using Platform::EventType;
using Platform::HotKeyEventKind;
using Platform::KeyEvent;
namespace Flag = Platform::EventFlag;

namespace KeyCode = Platform::KeyCode;

// Counts what the watcher reports, in order.
class HotkeyManagerTest : public SimDesktop {
protected:
    // The base class must set up first, because services() dereferences the simulators it
    // provides.
    void SetUp() override {
        SimDesktop::SetUp();
        watcher.emplace(services());
        watcher->onPress = [this] {
            // Each word ends in a blank, so the reports run together into one exact string. "press
            // release " then also proves that nothing was reported twice or in between.
            heard += "press ";
        };
        watcher->onRelease = [this] {
            heard += "release ";
        };
        watcher->onInterrupt = [this] {
            heard += "interrupt ";
        };
        watcher->onCancel = [this] {
            heard += "cancel ";
        };
    }
    // The watcher refers to the simulators, so it is destroyed while they still exist.
    void TearDown() override {
        watcher.reset();
        SimDesktop::TearDown();
    }
    // `held` is the whole modifier state after the event, so a release is the same key code with
    // its bits gone. The session's flags are set first, since the watcher consults them when a
    // disabled tap comes back and they must agree with the last event.
    void flags(std::uint16_t keyCode, std::uint64_t held) {
        keys->sessionFlags = held;
        keys->deliver(KeyEvent{EventType::flagsChanged, keyCode, held, 0});
    }
    void typeKey(std::uint16_t keyCode, std::uint64_t held) {
        keys->deliver(KeyEvent{EventType::keyDown, keyCode, held, 0});
    }
    // Grants the listening access that the tap needs and then registers the key. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void watchModifier(std::uint16_t keyCode) {
        keys->listenAccess = true;
        watcher->registerHotkey(Hotkey{Hotkey::Kind::modifier, keyCode, 0});
        ASSERT_TRUE(watcher->isListening());
    }

    HotkeyManager::Services services() { return {*hotKeys, *keys, *ax}; }

    std::optional<HotkeyManager> watcher;
    std::string heard;
};

// The first value of TriggerState says whether the key itself is down, the second whether anything
// else is held with it. A press needs the first without the second.
TEST(HotkeyTriggerState, SidesFamiliesAndOtherKeys) {
    struct Case {
        const char* label;
        std::uint16_t keyCode;
        std::uint64_t flags;
        HotkeyManager::TriggerState expected;
    };
    // The side bits decide for keys that have them. With left Shift asked for and only right Shift
    // held, the family bit is set, yet the answer is {false, true}: not this key, but another.
    // Keys without side bits, such as Caps Lock, count as down by other means, and a letter counts
    // as down in both of its rows.
    const Case cases[] = {
        {"right Option with its own bits",
         KeyCode::rightOption,
         Flag::option | Flag::rightOption,
         {true, false}},
        {"right Option with left Option too",
         KeyCode::rightOption,
         Flag::option | Flag::rightOption | Flag::leftOption,
         {true, true}},
        {"right Option with Command",
         KeyCode::rightOption,
         Flag::option | Flag::rightOption | Flag::command,
         {true, true}},
        {"right Control uses the high device bit",
         KeyCode::rightControl,
         Flag::control | Flag::rightControl,
         {true, false}},
        {"right Control with left Control",
         KeyCode::rightControl,
         Flag::control | Flag::rightControl | Flag::leftControl,
         {true, true}},
        {"left Shift while right Shift is held",
         KeyCode::leftShift,
         Flag::shift | Flag::rightShift,
         {false, true}},
        {"Fn with Shift", KeyCode::fn, Flag::secondaryFn | Flag::shift, {true, true}},
        {"Caps Lock has no side bits", KeyCode::capsLock, 0x10000, {true, false}},
        {"a letter with Command", KeyCode::a, Flag::command, {true, true}},
        {"a letter alone", KeyCode::a, 0, {true, false}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(HotkeyManager::triggerState(row.keyCode, row.flags), row.expected) << row.label;
}

TEST(HotkeyCarbonModifiers, FamiliesMapAndOtherBitsDrop) {
    EXPECT_EQ(HotkeyManager::carbonModifiers(Flag::command), 0x100u);
    EXPECT_EQ(HotkeyManager::carbonModifiers(Flag::shift), 0x200u);
    EXPECT_EQ(HotkeyManager::carbonModifiers(Flag::option), 0x800u);
    EXPECT_EQ(HotkeyManager::carbonModifiers(Flag::control), 0x1000u);
    // Command gives 0x100 and Shift 0x200, together 0x300. The side bit, Fn and 0x10000 must add
    // nothing, or the registered combination would never match.
    EXPECT_EQ(HotkeyManager::carbonModifiers(Flag::command | Flag::shift | Flag::leftCommand |
                                             Flag::secondaryFn | 0x10000),
              0x300u);
}

TEST_F(HotkeyManagerTest, AModifierHeldAlonePressesAndReleases) {
    watchModifier(KeyCode::rightCommand);
    flags(KeyCode::rightCommand, Flag::command | Flag::rightCommand);
    flags(KeyCode::rightCommand, 0);
    EXPECT_EQ(heard, "press release ");
    EXPECT_TRUE(logged().contains("event tap: keys are arriving"));
}

// Right Command goes down while the left one is already held, so it is not held alone and no press
// comes. Its release must then stay silent too, since a release without a press would end
// something that never began.
TEST_F(HotkeyManagerTest, TheOtherSideOfTheFamilyHeldFirstGivesNoPress) {
    watchModifier(KeyCode::rightCommand);
    flags(KeyCode::leftCommand, Flag::command | Flag::leftCommand);
    flags(KeyCode::rightCommand, Flag::command | Flag::leftCommand | Flag::rightCommand);
    flags(KeyCode::rightCommand, Flag::command | Flag::leftCommand);
    EXPECT_EQ(heard, "");
}

// Shift on top of Fn interrupts once. Letting go of Shift brings neither a second press nor a
// release; the release waits until Fn itself goes up.
TEST_F(HotkeyManagerTest, FnThenShiftInterruptsAndFnReleaseStillReleases) {
    watchModifier(KeyCode::fn);
    flags(KeyCode::fn, Flag::secondaryFn);
    flags(KeyCode::leftShift, Flag::secondaryFn | Flag::shift | Flag::leftShift);
    flags(KeyCode::leftShift, Flag::secondaryFn);
    flags(KeyCode::fn, 0);
    EXPECT_EQ(heard, "press interrupt release ");
}

// The first letter comes before the talk key is down and must leave no trace; the second, typed
// while it is held, interrupts.
TEST_F(HotkeyManagerTest, ALetterTypedWhileHeldInterruptsAndNotWhenUp) {
    watchModifier(KeyCode::rightOption);
    typeKey(KeyCode::a, 0);
    flags(KeyCode::rightOption, Flag::option | Flag::rightOption);
    typeKey(KeyCode::a, Flag::option | Flag::rightOption);
    flags(KeyCode::rightOption, 0);
    EXPECT_EQ(heard, "press interrupt release ");
}

// Pasting posts keys of its own while the user may still hold the talk key. The events carry
// Paster::ownEventTag, by which the watcher passes over them; untagged, they would interrupt the
// dictation being delivered.
TEST_F(HotkeyManagerTest, TheOwnPasteProducesNothingWhileTheTalkKeyIsHeld) {
    watchModifier(KeyCode::leftCommand);
    flags(KeyCode::leftCommand, Flag::command | Flag::leftCommand);
    ASSERT_EQ(heard, "press ");
    keys->postChord(Platform::chordOf(Platform::PasteShortcut::standard), Paster::ownEventTag);
    EXPECT_EQ(keys->posted.size(), 4u);
    EXPECT_EQ(heard, "press ") << "the tagged keys reached the gesture logic";
    // The same keys from another program do interrupt.
    keys->deliver(KeyEvent{EventType::keyDown, KeyCode::v, Flag::command | Flag::leftCommand, 0});
    EXPECT_EQ(heard, "press interrupt ");
}

// A tap that is off misses events, so on re-enabling the watcher compares the session's flags with
// what it last knew and supplies the missing release.
TEST_F(HotkeyManagerTest, ATapDisabledWhileTheKeyWentUpReleasesOnceOnReEnabling) {
    watchModifier(KeyCode::rightCommand);
    flags(KeyCode::rightCommand, Flag::command | Flag::rightCommand);
    const auto tap = keys->taps.begin()->first;
    // Only the session's state changes; no event is delivered, as none would arrive through a
    // disabled tap.
    keys->sessionFlags = 0; // released while the tap was off
    keys->disable(tap, EventType::tapDisabledByTimeout);
    EXPECT_EQ(heard, "press release ");
    EXPECT_TRUE(keys->taps.at(tap).enabled);
    EXPECT_TRUE(logged().contains("event tap re-enabled after timeout"));
    // A second interruption finds the key already known to be up. It enables the tap again but
    // must not report another release.
    keys->disable(tap, EventType::tapDisabledByUserInput);
    EXPECT_EQ(heard, "press release ");
    EXPECT_TRUE(logged().contains("event tap re-enabled after user input"));
}

// flags() left the session's state showing Command still held, so the check after re-enabling
// finds no change and the press goes on.
TEST_F(HotkeyManagerTest, ATapDisabledWhileTheKeyIsStillHeldKeepsItDown) {
    watchModifier(KeyCode::rightCommand);
    flags(KeyCode::rightCommand, Flag::command | Flag::rightCommand);
    keys->disable(keys->taps.begin()->first, EventType::tapDisabledByTimeout);
    EXPECT_EQ(heard, "press ");
}

// The simulator is pressed with 0x300, Command's 0x100 and Shift's 0x200, which is what the flags
// of `combo` translate to. Esc reports on its way down only.
TEST_F(HotkeyManagerTest, ACombinationPressesAndReleasesAndEscReleaseIsNothing) {
    const Hotkey combo{Hotkey::Kind::combo, KeyCode::space, Flag::command | Flag::shift};
    watcher->registerHotkey(combo);
    ASSERT_TRUE(watcher->isListening());
    watcher->registerEscape();
    EXPECT_TRUE(hotKeys->press(KeyCode::space, 0x300, HotKeyEventKind::pressed));
    EXPECT_TRUE(hotKeys->press(KeyCode::space, 0x300, HotKeyEventKind::released));
    EXPECT_TRUE(hotKeys->press(KeyCode::escape, 0, HotKeyEventKind::pressed));
    EXPECT_TRUE(hotKeys->press(KeyCode::escape, 0, HotKeyEventKind::released));
    EXPECT_EQ(heard, "press release cancel ");
    EXPECT_TRUE(logged().contains("hotkey combo " + combo.display() + " registered=true status=0"));
    watcher->unregisterEscape();
    // Once Esc is unregistered the press is taken by nobody, so the key is free for other
    // applications again.
    EXPECT_FALSE(hotKeys->press(KeyCode::escape, 0, HotKeyEventKind::pressed));
}

// The talk key is often a modifier still held when Esc comes: Esc is Tavrin's with any modifier,
// and none of them lets it through to the application in front.
TEST_F(HotkeyManagerTest, EscCancelsWhateverModifiersAreHeldWithIt) {
    using namespace Platform::HotKeyModifier;
    watchModifier(KeyCode::rightControl);
    watcher->registerEscape();
    // Clears `heard` for each mask, so a press taken twice by overlapping registrations would show
    // as two cancels.
    for (const std::uint32_t held : {0u, controlKey, controlKey | shiftKey, optionKey, cmdKey}) {
        heard.clear();
        EXPECT_TRUE(hotKeys->press(KeyCode::escape, held, HotKeyEventKind::pressed)) << held;
        EXPECT_EQ(heard, "cancel ") << held;
    }
    watcher->unregisterEscape();
    EXPECT_FALSE(hotKeys->press(KeyCode::escape, controlKey, HotKeyEventKind::pressed));
}

// A combination is the system's to hand to Tavrin alone; a single modifier, or the same key with
// other modifiers, still reaches the application in front.
TEST_F(HotkeyManagerTest, TakesOnlyTheKeysOfItsCombination) {
    // Three events that differ in one respect: the combination itself, its key without the
    // modifiers, and its modifiers with another key.
    const KeyEvent comboDown{EventType::keyDown, KeyCode::space, Flag::control | Flag::shift, 0};
    const KeyEvent plainSpace{EventType::keyDown, KeyCode::space, 0, 0};
    const KeyEvent letter{EventType::keyDown, KeyCode::a, Flag::control | Flag::shift, 0};
    watcher->registerHotkey(
        Hotkey{Hotkey::Kind::combo, KeyCode::space, Flag::control | Flag::shift});
    EXPECT_TRUE(watcher->takesKey(comboDown));
    EXPECT_FALSE(watcher->takesKey(plainSpace));
    EXPECT_FALSE(watcher->takesKey(letter));
    // 0x1200 is Control's 0x1000 with Shift's 0x200, the very combination registered above.
    // Registering it again now fails, and a combination that was not obtained must not be claimed
    // by takesKey().
    hotKeys->heldElsewhere.insert({KeyCode::space, 0x1200});
    watcher->registerHotkey(
        Hotkey{Hotkey::Kind::combo, KeyCode::space, Flag::control | Flag::shift});
    EXPECT_FALSE(watcher->takesKey(comboDown)) << "another application holds it";
    watchModifier(KeyCode::rightControl);
    EXPECT_FALSE(watcher->takesKey(comboDown));
}

// Registering replaces what was there instead of adding to it. A leftover registration or tap
// would report each press twice, so the counts are checked after each kind is registered two
// times.
TEST_F(HotkeyManagerTest, RegisteringTwiceLeavesOneRegistrationAndOneHandler) {
    const Hotkey combo{Hotkey::Kind::combo, KeyCode::space, Flag::control};
    watcher->registerHotkey(combo);
    watcher->registerHotkey(combo);
    EXPECT_TRUE(watcher->isListening());
    EXPECT_EQ(hotKeys->registrations.size(), 1u);
    EXPECT_EQ(hotKeys->handlersInstalled, 1);
    watchModifier(KeyCode::rightCommand);
    watchModifier(KeyCode::rightCommand);
    EXPECT_EQ(hotKeys->registrations.size(), 0u) << "a modifier replaces the combination";
    EXPECT_EQ(keys->taps.size(), 1u);
}

// A refused registration is not an exception: isListening() turns false and the log keeps the
// system's status for the user's report.
TEST_F(HotkeyManagerTest, ACombinationHeldElsewhereIsNotListening) {
    hotKeys->heldElsewhere.insert({KeyCode::space, 0x100});
    const Hotkey combo{Hotkey::Kind::combo, KeyCode::space, Flag::command};
    watcher->registerHotkey(combo);
    EXPECT_FALSE(watcher->isListening());
    EXPECT_TRUE(
        logged().contains("hotkey combo " + combo.display() + " registered=false status=-9878"));
}

// With neither permission no tap may be created, and the log line names both so that the cause can
// be told from it.
TEST_F(HotkeyManagerTest, AModifierWithoutTrustOrListeningInstallsNothing) {
    ax->trusted = false;
    keys->listenAccess = false;
    const Hotkey key{Hotkey::Kind::modifier, KeyCode::rightCommand, 0};
    watcher->registerHotkey(key);
    EXPECT_FALSE(watcher->isListening());
    EXPECT_TRUE(keys->taps.empty());
    EXPECT_TRUE(logged().last().endsWith(" listen=false"));
    EXPECT_EQ(logged().last(),
              "hotkey modifier " + key.display() + " tap=false ax=false listen=false");
}

// Accessibility trust is present here, but the system reports no events for Fn. Claiming to listen
// would leave the user with a talk key that does nothing.
TEST_F(HotkeyManagerTest, AKeyTheSystemNeverReportsIsNotListening) {
    keys->unseenKeys.insert(KeyCode::fn);
    const Hotkey key{Hotkey::Kind::modifier, KeyCode::fn, 0};
    watcher->registerHotkey(key);
    EXPECT_FALSE(watcher->isListening());
    EXPECT_TRUE(keys->taps.empty());
    EXPECT_EQ(logged().last(),
              "hotkey modifier " + key.display() + " tap=false ax=true listen=false");
}

TEST_F(HotkeyManagerTest, AnEndedWatcherLeavesNoHotKeyOrHandlerBehind) {
    {
        // The fixture's own watcher has registered nothing, so both registrations and the handler
        // counted here belong to this one. Leaving the block must remove them all, or the handler
        // would call into a destroyed object.
        HotkeyManager ended(services());
        ended.onPress = [this] {
            heard += "ended ";
        };
        ended.registerHotkey(Hotkey{Hotkey::Kind::combo, KeyCode::space, Flag::control});
        ended.registerEscape();
        ASSERT_EQ(hotKeys->registrations.size(), 2u);
    }
    EXPECT_TRUE(hotKeys->registrations.empty());
    EXPECT_FALSE(hotKeys->handler);
}

// The key is still down when it is unregistered, and no release follows: `heard` goes straight
// from press to cancel. Esc has its own registration and lives until unregisterEscape().
TEST_F(HotkeyManagerTest, UnregisterDropsTheKeyButKeepsEsc) {
    watchModifier(KeyCode::rightCommand);
    watcher->registerEscape();
    flags(KeyCode::rightCommand, Flag::command | Flag::rightCommand);
    watcher->unregister();
    EXPECT_FALSE(watcher->isListening());
    EXPECT_FALSE(watcher->hotkey().has_value());
    EXPECT_TRUE(keys->taps.empty());
    EXPECT_TRUE(hotKeys->press(KeyCode::escape, 0, HotKeyEventKind::pressed));
    EXPECT_EQ(heard, "press cancel ");
}

} // namespace

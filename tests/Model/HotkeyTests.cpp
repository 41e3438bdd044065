/*
 * Checks the Hotkey value itself: its default, presets, display text, JSON form, equality and
 * hashing. Display text comes from fixed names first, then from the current keyboard layout, and
 * last from the bare key number. The fixture installs a simulated layout that tests can alter
 * while it is in use, and removes it again because the layout is global to the process.
 */
#include "Install.h"
#include "Model/Hotkey.h"
#include "Model/PCKeyNames.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/Linux/XKeyboardLayout.h"
#include "Platform/Sim/SimKeyboardLayout.h"
#include "QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

namespace KeyCode = Platform::KeyCode;

using Kind = Hotkey::Kind;

class HotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        layout = install<Platform::Sim::SimKeyboardLayout>(Platform::setKeyboardLayout);
    }
    void TearDown() override { Platform::setKeyboardLayout(nullptr); }

    // Not an owner: the layout was handed to the platform. It must not be used once a test has
    // installed another layout.
    Platform::Sim::SimKeyboardLayout* layout = nullptr;
};

Hotkey combo(std::uint16_t keyCode, std::uint64_t modifiers) {
    return {Kind::combo, keyCode, modifiers};
}

} // namespace

TEST_F(HotkeyTest, DefaultIsTheFnKeyHeldAlone) {
    const Hotkey key;
    EXPECT_EQ(key, (Hotkey{Kind::modifier, KeyCode::fn, 0}));
    EXPECT_EQ(key.display(), QStringLiteral("Fn"));
}

// Compared index by index, so reordering the presets fails this test as surely as changing one.
TEST_F(HotkeyTest, QuickPicksAreTheFourSingleModifierKeys) {
    const std::vector<std::pair<std::uint16_t, QString>> expected{
        {KeyCode::fn, QStringLiteral("Fn")},
        {KeyCode::rightOption, QStringLiteral("Right Alt")},
        {KeyCode::rightCommand, QStringLiteral("Right Super")},
        {KeyCode::rightControl, QStringLiteral("Right Ctrl")}};
    ASSERT_EQ(Hotkey::modifierPresets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& preset = Hotkey::modifierPresets[i];
        EXPECT_EQ(preset, (Hotkey{Kind::modifier, expected[i].first, 0}));
        EXPECT_EQ(preset.display(), expected[i].second);
    }
}

// For a single modifier key the flags are ignored: Right Super with Shift and Control set still
// reads "Right Super". Code 105 has no name and shows its number.
TEST_F(HotkeyTest, SingleModifierKeysDisplayByKeyCodeAlone) {
    const std::vector<std::tuple<std::uint16_t, std::uint64_t, QString>> cases{
        {KeyCode::rightShift, 0, QStringLiteral("Right Shift")},
        {KeyCode::leftOption, 0, QStringLiteral("Left Alt")},
        {105, 0, QStringLiteral("Key 105")},
        {KeyCode::rightCommand, Hotkey::shift | Hotkey::control, QStringLiteral("Right Super")}};
    for (const auto& [keyCode, modifiers, expected] : cases)
        EXPECT_EQ((Hotkey{Kind::modifier, keyCode, modifiers}).display(), expected);
}

// The flags are separate bits, so 0x120000 is 0x100000 for command plus 0x20000 for shift, and
// reads "Shift+Super". Codes 27 and 89 get their characters, "-" and "7", from the layout.
TEST_F(HotkeyTest, CombinationsNameTheirModifiersInFixedOrderThenTheKey) {
    const auto all = Hotkey::control | Hotkey::option | Hotkey::shift | Hotkey::command;
    const std::vector<std::pair<Hotkey, QString>> cases{
        {combo(KeyCode::a, Hotkey::control), QStringLiteral("Ctrl+A")},
        {combo(KeyCode::a, Hotkey::option), QStringLiteral("Alt+A")},
        {combo(KeyCode::a, Hotkey::shift), QStringLiteral("Shift+A")},
        {combo(KeyCode::a, Hotkey::command), QStringLiteral("Super+A")},
        {combo(KeyCode::space, 0x120000), QStringLiteral("Shift+Super+Space")},
        {combo(KeyCode::returnKey, all), QStringLiteral("Ctrl+Alt+Shift+Super+Return")},
        {combo(KeyCode::f1, 0), QStringLiteral("F1")},
        // Caps Lock and other flag bits add nothing.
        {combo(KeyCode::k, Hotkey::command | 0x10000 | 0x800000), QStringLiteral("Super+K")},
        {combo(KeyCode::tab, Hotkey::option), QStringLiteral("Alt+Tab")},
        {combo(KeyCode::deleteBack, Hotkey::command), QStringLiteral("Super+Backspace")},
        {combo(KeyCode::escape, Hotkey::control), QStringLiteral("Ctrl+Esc")},
        {combo(27, Hotkey::command), QStringLiteral("Super+-")},
        {combo(89, Hotkey::control), QStringLiteral("Ctrl+7")},
        // A key the layout gives no character.
        {combo(127, Hotkey::command), QStringLiteral("Super+Key 127")}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(key.display(), expected) << expected.toStdString();
}

TEST_F(HotkeyTest, FunctionKeysHaveFixedNames) {
    const std::vector<std::uint16_t> codes{KeyCode::f1, KeyCode::f2,  KeyCode::f3,  KeyCode::f4,
                                           KeyCode::f5, KeyCode::f6,  KeyCode::f7,  KeyCode::f8,
                                           KeyCode::f9, KeyCode::f10, KeyCode::f11, KeyCode::f12};
    // The index starts at 0 and the names at 1, so codes[0] must give "F1" and codes[11] "F12".
    for (std::size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(PCKeyNames::key(codes[i]), QStringLiteral("F%1").arg(i + 1));
}

// The layout is changed between calls, so a name cached from an earlier call would fail here.
// Layout characters are also put in upper case: "z" shows as "Z" and "ö" as "Ö".
TEST_F(HotkeyTest, KeyNamesFollowTheCurrentLayoutOnEveryCall) {
    EXPECT_EQ(PCKeyNames::key(KeyCode::y), "Y");
    layout->overrides[KeyCode::y] = QStringLiteral("z");
    EXPECT_EQ(PCKeyNames::key(KeyCode::y), "Z");
    layout->overrides[41] = QStringLiteral("ö");
    EXPECT_EQ(combo(41, Hotkey::command).display(), QStringLiteral("Super+Ö"));
    layout->overrides[KeyCode::space] = QStringLiteral("x");
    EXPECT_EQ(PCKeyNames::key(KeyCode::space), "Space") << "fixed names come before the layout";
}

// The third value sits at the upper limits: 65535 is the largest 16-bit key code, and the
// modifiers are 2^63 - 1, the largest signed 64-bit number. A reader that passed numbers through a
// double would lose the low bits of the latter.
TEST_F(HotkeyTest, JsonRoundTripsAndNeedsAllThreeMembers) {
    for (const auto& key :
         {Hotkey{}, combo(KeyCode::space, 0x120000), combo(65535, ~std::uint64_t(0) >> 1)})
        EXPECT_EQ(Hotkey::fromJson(key.toJson()), key);
    // Members may come in any order. Key code 63 is Fn, so this text equals the default hotkey.
    EXPECT_EQ(Hotkey::fromJson(R"({"modifiers":0,"keyCode":63,"kind":"modifier"})"), Hotkey{});
    EXPECT_EQ(Hotkey::fromJson(R"({"kind":"combo","keyCode":40,"modifiers":1048576})"),
              combo(KeyCode::k, Hotkey::command));

    // One rule broken at a time: a missing member, an unknown kind, a key code just past 16 bits
    // or below 0, a fraction, a number given as text, negative or boolean modifiers, and input
    // that is no JSON object.
    for (const char* bad :
         {R"({"kind":"modifier","keyCode":63})", R"({"kind":"modifier","modifiers":0})",
          R"({"keyCode":63,"modifiers":0})", R"({"kind":"chord","keyCode":63,"modifiers":0})",
          R"({"kind":"combo","keyCode":65536,"modifiers":0})",
          R"({"kind":"combo","keyCode":-1,"modifiers":0})",
          R"({"kind":"combo","keyCode":1.5,"modifiers":0})",
          R"({"kind":"combo","keyCode":"12","modifiers":0})",
          R"({"kind":"combo","keyCode":12,"modifiers":-1})",
          R"({"kind":"combo","keyCode":12,"modifiers":true})", R"(["combo",12,0])", "not json", ""})
        EXPECT_FALSE(Hotkey::fromJson(bad)) << bad;
}

TEST_F(HotkeyTest, ValuesDifferingOnlyInModifiersAreDifferentKeys) {
    const auto a = combo(KeyCode::space, Hotkey::command);
    const auto b = combo(KeyCode::space, Hotkey::command | Hotkey::shift);
    EXPECT_NE(a, b);
    // The set holds two entries because the second a is a duplicate, while b differs from it in
    // modifiers alone.
    EXPECT_EQ(QSet<Hotkey>({a, b, a}).size(), 2);
    // The kind counts as well: equal key codes and flags still make two different hotkeys.
    EXPECT_NE((Hotkey{Kind::modifier, KeyCode::space, 0}), combo(KeyCode::space, 0));
}

// No X server answers to this display name, so the layout has no characters to offer. KeyCode::a
// is 0, hence "Key 0", while Return still has its name.
TEST_F(HotkeyTest, WithoutADisplayThereIsNoLayoutAndKeysShowTheirNumber) {
    Platform::setKeyboardLayout(
        std::make_unique<Platform::Linux::XKeyboardLayout>(":no-such-display"));
    EXPECT_EQ(PCKeyNames::key(KeyCode::a), "Key 0");
    EXPECT_EQ(combo(KeyCode::a, Hotkey::command).display(), "Super+Key 0");
    EXPECT_EQ(PCKeyNames::key(KeyCode::returnKey), "Return") << "fixed names need no layout";
}

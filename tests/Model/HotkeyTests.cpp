#include "Install.h"
#include "Model/Hotkey.h"
#include "Model/PCKeyNames.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/Linux/XKeyboardLayout.h"
#include "Platform/Sim/SimKeyboardLayout.h"
#include "QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using Kind = Hotkey::Kind;

class HotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        layout = install<Platform::Sim::SimKeyboardLayout>(Platform::setKeyboardLayout);
    }
    void TearDown() override { Platform::setKeyboardLayout(nullptr); }

    Platform::Sim::SimKeyboardLayout* layout = nullptr;
};

Hotkey combo(std::uint16_t keyCode, std::uint64_t modifiers) {
    return {Kind::combo, keyCode, modifiers};
}

} // namespace

TEST_F(HotkeyTest, DefaultIsTheFnKeyHeldAlone) {
    const Hotkey key;
    EXPECT_EQ(key, (Hotkey{Kind::modifier, 63, 0}));
    EXPECT_EQ(key.display(), QStringLiteral("Fn"));
}

TEST_F(HotkeyTest, QuickPicksAreTheFourSingleModifierKeys) {
    const std::vector<std::pair<std::uint16_t, QString>> expected{
        {63, QStringLiteral("Fn")},
        {61, QStringLiteral("Right Alt")},
        {54, QStringLiteral("Right Super")},
        {62, QStringLiteral("Right Ctrl")}};
    ASSERT_EQ(Hotkey::modifierPresets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& preset = Hotkey::modifierPresets[i];
        EXPECT_EQ(preset, (Hotkey{Kind::modifier, expected[i].first, 0}));
        EXPECT_EQ(preset.display(), expected[i].second);
    }
}

TEST_F(HotkeyTest, SingleModifierKeysDisplayByKeyCodeAlone) {
    const std::vector<std::tuple<std::uint16_t, std::uint64_t, QString>> cases{
        {60, 0, QStringLiteral("Right Shift")},
        {58, 0, QStringLiteral("Left Alt")},
        {105, 0, QStringLiteral("Key 105")},
        {54, Hotkey::shift | Hotkey::control, QStringLiteral("Right Super")}};
    for (const auto& [keyCode, modifiers, expected] : cases)
        EXPECT_EQ((Hotkey{Kind::modifier, keyCode, modifiers}).display(), expected);
}

TEST_F(HotkeyTest, CombinationsNameTheirModifiersInFixedOrderThenTheKey) {
    const auto all = Hotkey::control | Hotkey::option | Hotkey::shift | Hotkey::command;
    const std::vector<std::pair<Hotkey, QString>> cases{
        {combo(0, Hotkey::control), QStringLiteral("Ctrl+A")},
        {combo(0, Hotkey::option), QStringLiteral("Alt+A")},
        {combo(0, Hotkey::shift), QStringLiteral("Shift+A")},
        {combo(0, Hotkey::command), QStringLiteral("Super+A")},
        {combo(49, 0x120000), QStringLiteral("Shift+Super+Space")},
        {combo(36, all), QStringLiteral("Ctrl+Alt+Shift+Super+Return")},
        {combo(122, 0), QStringLiteral("F1")},
        // Caps Lock and other flag bits add nothing.
        {combo(40, Hotkey::command | 0x10000 | 0x800000), QStringLiteral("Super+K")},
        {combo(48, Hotkey::option), QStringLiteral("Alt+Tab")},
        {combo(51, Hotkey::command), QStringLiteral("Super+Backspace")},
        {combo(53, Hotkey::control), QStringLiteral("Ctrl+Esc")},
        {combo(27, Hotkey::command), QStringLiteral("Super+-")},
        {combo(89, Hotkey::control), QStringLiteral("Ctrl+7")},
        // A key the layout gives no character.
        {combo(127, Hotkey::command), QStringLiteral("Super+Key 127")}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(key.display(), expected) << expected.toStdString();
}

TEST_F(HotkeyTest, FunctionKeysHaveFixedNames) {
    const std::vector<std::uint16_t> codes{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (std::size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(PCKeyNames::key(codes[i]), QStringLiteral("F%1").arg(i + 1));
}

TEST_F(HotkeyTest, KeyNamesFollowTheCurrentLayoutOnEveryCall) {
    EXPECT_EQ(PCKeyNames::key(16), "Y");
    layout->overrides[16] = QStringLiteral("z");
    EXPECT_EQ(PCKeyNames::key(16), "Z");
    layout->overrides[41] = QStringLiteral("ö");
    EXPECT_EQ(combo(41, Hotkey::command).display(), QStringLiteral("Super+Ö"));
    layout->overrides[49] = QStringLiteral("x");
    EXPECT_EQ(PCKeyNames::key(49), "Space") << "fixed names come before the layout";
}

TEST_F(HotkeyTest, JsonRoundTripsAndNeedsAllThreeMembers) {
    for (const auto& key : {Hotkey{}, combo(49, 0x120000), combo(65535, ~std::uint64_t(0) >> 1)})
        EXPECT_EQ(Hotkey::fromJson(key.toJson()), key);
    EXPECT_EQ(Hotkey::fromJson(R"({"modifiers":0,"keyCode":63,"kind":"modifier"})"), Hotkey{});
    EXPECT_EQ(Hotkey::fromJson(R"({"kind":"combo","keyCode":40,"modifiers":1048576})"),
              combo(40, Hotkey::command));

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
    const auto a = combo(49, Hotkey::command);
    const auto b = combo(49, Hotkey::command | Hotkey::shift);
    EXPECT_NE(a, b);
    EXPECT_EQ(QSet<Hotkey>({a, b, a}).size(), 2);
    EXPECT_NE((Hotkey{Kind::modifier, 49, 0}), combo(49, 0));
}

TEST_F(HotkeyTest, WithoutADisplayThereIsNoLayoutAndKeysShowTheirNumber) {
    Platform::setKeyboardLayout(
        std::make_unique<Platform::Linux::XKeyboardLayout>(":no-such-display"));
    EXPECT_EQ(PCKeyNames::key(0), "Key 0");
    EXPECT_EQ(combo(0, Hotkey::command).display(), "Super+Key 0");
    EXPECT_EQ(PCKeyNames::key(36), "Return") << "fixed names need no layout";
}

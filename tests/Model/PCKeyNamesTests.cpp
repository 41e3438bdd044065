#include "Model/Hotkey.h"
#include "Model/PCKeyNames.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Kind = Hotkey::Kind;

TEST(PCKeyNames, NameKeysAsPCKeyboardsDo) {
    using K = Hotkey;
    const std::pair<Hotkey, QString> cases[] = {
        {K{Kind::modifier, 62, 0}, "Right Ctrl"},
        {K{Kind::modifier, 61, 0}, "Right Alt"},
        {K{Kind::modifier, 54, 0}, "Right Super"},
        {K{Kind::modifier, 56, 0}, "Left Shift"},
        {K{Kind::modifier, 105, 0}, "Key 105"},
        {K{Kind::combo, 49, K::control | K::shift}, "Ctrl+Shift+Space"},
        {K{Kind::combo, 2, K::control | K::option}, "Ctrl+Alt+D"},
        {K{Kind::combo, 36, K::command | K::shift | K::option | K::control},
         "Ctrl+Alt+Shift+Super+Return"},
        {K{Kind::combo, 122, K::option}, "Alt+F1"},
        {K{Kind::combo, 48, K::control}, "Ctrl+Tab"},
        {K{Kind::combo, 51, K::control}, "Ctrl+Backspace"},
        {K{Kind::combo, 53, K::control}, "Ctrl+Esc"},
    };
    for (const auto& [hotkey, name] : cases)
        EXPECT_EQ(PCKeyNames::display(hotkey), name);
    EXPECT_TRUE(PCKeyNames::display(Hotkey{}).startsWith("Fn"));
}

} // namespace

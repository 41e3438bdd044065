/*
 * Checks the text PCKeyNames gives for single modifier keys and for combinations, through one
 * table of hotkeys and expected names.
 */
#include "Model/Hotkey.h"
#include "Model/PCKeyNames.h"
#include "Platform/KeyCodes.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

namespace KeyCode = Platform::KeyCode;

using Kind = Hotkey::Kind;

TEST(PCKeyNames, NameKeysAsPCKeyboardsDo) {
    using K = Hotkey;
    // The four-modifier row lists its flags in the reverse of the printed order, which shows that
    // the output order is fixed by display and not by the caller. Code 105 has no name, so its
    // number is shown.
    const std::pair<Hotkey, QString> cases[] = {
        {K{Kind::modifier, KeyCode::rightControl, 0}, "Right Ctrl"},
        {K{Kind::modifier, KeyCode::rightOption, 0}, "Right Alt"},
        {K{Kind::modifier, KeyCode::rightCommand, 0}, "Right Super"},
        {K{Kind::modifier, KeyCode::leftShift, 0}, "Left Shift"},
        {K{Kind::modifier, 105, 0}, "Key 105"},
        {K{Kind::combo, KeyCode::space, K::control | K::shift}, "Ctrl+Shift+Space"},
        {K{Kind::combo, KeyCode::d, K::control | K::option}, "Ctrl+Alt+D"},
        {K{Kind::combo, KeyCode::returnKey, K::command | K::shift | K::option | K::control},
         "Ctrl+Alt+Shift+Super+Return"},
        {K{Kind::combo, KeyCode::f1, K::option}, "Alt+F1"},
        {K{Kind::combo, KeyCode::tab, K::control}, "Ctrl+Tab"},
        {K{Kind::combo, KeyCode::deleteBack, K::control}, "Ctrl+Backspace"},
        {K{Kind::combo, KeyCode::escape, K::control}, "Ctrl+Esc"},
    };
    for (const auto& [hotkey, name] : cases)
        EXPECT_EQ(PCKeyNames::display(hotkey), name);
    // The default hotkey is Fn. Only the beginning is compared, so text after the name would be
    // accepted.
    EXPECT_TRUE(PCKeyNames::display(Hotkey{}).startsWith("Fn"));
}

} // namespace

#include "Platform/Linux/AtspiAccessibility.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Platform::Linux::MenuShortcut;
using Platform::Linux::menuShortcut;

// Ctrl plays Command's part in a Linux shortcut, so a Ctrl+V item is the platform's Command-V.
TEST(AtspiMenuShortcut, KeyBindingsReadAsCommandCharacterAndModifiers) {
    const std::pair<const char*, MenuShortcut> cases[] = {
        {"p;<Alt>e:p;<Primary>v", {"V", 0}},
        {"p;<Alt>e:p;<Primary><Shift>v", {"V", 1}},
        {"c;<Alt>e:c;<Control>c", {"C", 0}},
        {";;<Primary><Alt>v", {"V", 2}},
        {";;<Primary><Super>v", {"V", 4}},
        {";;<Shift>v", {"V", 9}},
        {";;v", {"V", 8}},
        {"p;<Alt>e:p;", {}},
        {"", {}},
        {";;<Primary>F5", {}},
    };
    for (const auto& [binding, expected] : cases)
        EXPECT_EQ(menuShortcut(binding), expected) << binding;
}

} // namespace

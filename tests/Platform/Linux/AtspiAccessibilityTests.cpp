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

// An action the application answered but did not do is refused, not slow: the keys take over
// instead of waiting for a paste that will never come.
TEST(AtspiAnswer, TimeOutsAreTheOnlySlowAnswers) {
    namespace AccessibilityError = Platform::AccessibilityError;
    struct Case {
        std::optional<QString> error;
        bool done;
        int expected;
    };
    const Case cases[] = {
        {std::nullopt, true, AccessibilityError::success},
        {std::nullopt, false, AccessibilityError::failure},
        {"timeout from dbind", false, AccessibilityError::cannotComplete},
        {"Did not receive a reply. Possible causes include: the remote application did not send "
         "a reply",
         false, AccessibilityError::cannotComplete},
        {"Connection timed out", false, AccessibilityError::cannotComplete},
        {"Method \"DoAction\" with signature \"i\" on interface \"org.a11y.atspi.Action\" "
         "doesn't exist",
         false, AccessibilityError::failure},
        {"The name :1.42 was not provided by any .service files", true,
         AccessibilityError::failure},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Platform::Linux::answerCode(row.error, row.done), row.expected)
            << row.error.value_or("no error").toStdString() << " done=" << row.done;
}

} // namespace

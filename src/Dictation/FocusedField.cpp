/*
 * Takes a snapshot of the focused object through the accessibility service, and later a second one
 * of the same object, so that the two can be compared. A read puts its time-out on the object it
 * asks and sets it back to 0 once the answers are in. A terminal's snapshot has neither count nor
 * caret, so comparing it gives no answer.
 */
#include "Dictation/FocusedField.h"

using namespace Platform;

namespace {

std::optional<long> characters(const AccessibilityElementRef& element) {
    const auto number =
        element->copyAttributeValue(AccessibilityAttribute::numberOfCharacters).as<double>();
    return number ? std::optional(long(*number)) : std::nullopt;
}

FocusedField readOf(const AccessibilityElementRef& element, float timeout) {
    FocusedField field{element, std::nullopt, {}, std::nullopt, std::nullopt, false};
    element->setMessagingTimeout(timeout);
    pid_t owner = 0;
    if (element->getPid(owner) == AccessibilityError::success)
        field.owner = owner;
    field.role =
        element->copyAttributeValue(AccessibilityAttribute::role).as<QString>().value_or(QString());
    // terminal() looks at the role, so the role has to be filled in before this test.
    if (!field.terminal()) {
        field.characters = characters(element);
        field.selection = element->copyAttributeValue(AccessibilityAttribute::selectedTextRange)
                              .as<AccessibilityRange>();
    }
    field.completesTyping = field.role == QLatin1String("AXTextField") &&
                            element->copyAttributeValue(AccessibilityAttribute::autocompletes)
                                .as<bool>()
                                .value_or(false);
    // Others who ask the object wait as long as they choose.
    element->setMessagingTimeout(0);
    return field;
}

} // namespace

std::optional<FocusedField> FocusedField::read(Accessibility& accessibility, float timeout) {
    const AccessibilityElementRef wide = accessibility.systemWide();
    wide->setMessagingTimeout(timeout);
    const auto focused = wide->copyAttributeValue(AccessibilityAttribute::focusedUIElement)
                             .as<AccessibilityElementRef>();
    wide->setMessagingTimeout(0);
    // Either the attribute gave no element, or it gave an empty reference.
    if (!focused || !*focused)
        return std::nullopt;
    return readOf(*focused, timeout);
}

FocusedField FocusedField::again() const {
    return readOf(element, quickTimeout);
}

bool FocusedField::terminal() const {
    return role == QLatin1String("terminal");
}

std::optional<bool> FocusedField::changedSince(const FocusedField& before) const {
    // A value counts only when both snapshots hold it: a count of 12 in both with a caret moved
    // from 12 to 20 is a change, and equal values are none.
    const bool counted = characters && before.characters;
    const bool placed = selection && before.selection;
    if (!counted && !placed)
        return std::nullopt;
    return (counted && *characters != *before.characters) ||
           (placed && *selection != *before.selection);
}

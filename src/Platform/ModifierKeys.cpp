/*
 * Answers questions about modifier keys from one constant table: find looks a row up by key code,
 * and bothSides starts from that row to gather the side bits of its whole family.
 */
#include "Platform/ModifierKeys.h"

#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"

namespace Platform::ModifierKeys {

namespace {

namespace Flag = EventFlag;

// A side of 0 marks a key without a left and right pair.
constexpr Key keys[] = {
    {KeyCode::rightCommand, Flag::command, Flag::rightCommand},
    {KeyCode::leftCommand, Flag::command, Flag::leftCommand},
    {KeyCode::leftShift, Flag::shift, Flag::leftShift},
    {KeyCode::rightShift, Flag::shift, Flag::rightShift},
    {KeyCode::leftOption, Flag::option, Flag::leftOption},
    {KeyCode::rightOption, Flag::option, Flag::rightOption},
    {KeyCode::leftControl, Flag::control, Flag::leftControl},
    {KeyCode::rightControl, Flag::control, Flag::rightControl},
    {KeyCode::fn, Flag::secondaryFn, 0},
    {KeyCode::capsLock, 0, 0},
};

} // namespace

const Key* find(std::uint16_t keyCode) {
    for (const auto& key : keys)
        if (key.keyCode == keyCode)
            return &key;
    return nullptr;
}

std::uint64_t bothSides(std::uint16_t keyCode) {
    const Key* key = find(keyCode);
    // Fn and Caps Lock end here, as do codes that are not in the table.
    if (!key || !key->side)
        return 0;
    std::uint64_t sides = 0;
    // For leftShift the two Shift rows match, which gives Flag::leftShift | Flag::rightShift;
    // rightShift gives the same.
    for (const auto& other : keys)
        if (other.family == key->family)
            sides |= other.side;
    return sides;
}

} // namespace Platform::ModifierKeys

/*
 * Turns virtual key codes and hotkeys into the key names of a PC keyboard. A key is looked up in a
 * fixed table first, then in the keyboard layout, and gets a numbered label when both have
 * nothing, so a name is never empty. The text for a whole hotkey builds on the same lookup and
 * puts modifier prefixes, taken from the flag bits, in front of it.
 */
#include "Model/PCKeyNames.h"

#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"

#include <map>

namespace {

// The names that do not depend on the layout. The key constants must differ from one another,
// since a std::map built from a list keeps only one entry for a repeated code.
const std::map<std::uint16_t, QString>& fixedNames() {
    using namespace Platform::KeyCode;
    static const std::map<std::uint16_t, QString> names{{rightCommand, "Right Super"},
                                                        {leftCommand, "Left Super"},
                                                        {leftShift, "Left Shift"},
                                                        {capsLock, "Caps Lock"},
                                                        {leftOption, "Left Alt"},
                                                        {leftControl, "Left Ctrl"},
                                                        {rightShift, "Right Shift"},
                                                        {rightOption, "Right Alt"},
                                                        {rightControl, "Right Ctrl"},
                                                        {fn, "Fn"},
                                                        {returnKey, "Return"},
                                                        {tab, "Tab"},
                                                        {space, "Space"},
                                                        {deleteBack, "Backspace"},
                                                        {escape, "Esc"},
                                                        {keypadEnter, "Enter"},
                                                        {forwardDelete, "Delete"},
                                                        {home, "Home"},
                                                        {end, "End"},
                                                        {pageUp, "Page Up"},
                                                        {pageDown, "Page Down"},
                                                        {left, "Left"},
                                                        {right, "Right"},
                                                        {down, "Down"},
                                                        {up, "Up"},
                                                        {f1, "F1"},
                                                        {f2, "F2"},
                                                        {f3, "F3"},
                                                        {f4, "F4"},
                                                        {f5, "F5"},
                                                        {f6, "F6"},
                                                        {f7, "F7"},
                                                        {f8, "F8"},
                                                        {f9, "F9"},
                                                        {f10, "F10"},
                                                        {f11, "F11"},
                                                        {f12, "F12"}};
    return names;
}

} // namespace

namespace PCKeyNames {

QString key(std::uint16_t keyCode) {
    const auto& names = fixedNames();
    if (const auto name = names.find(keyCode); name != names.end())
        return name->second;
    // Reached only by keys outside the table, whose name is whatever character the layout gives
    // them.
    const QString characters = Platform::keyboardLayout().displayCharacters(keyCode);
    // Without a character the number itself is shown: code 200, if neither source knows it, reads
    // "Key 200".
    if (characters.isEmpty())
        return QStringLiteral("Key %1").arg(keyCode);
    return characters.toUpper();
}

QString display(const Hotkey& hotkey) {
    // The flag bits play no part here: the key code alone names the modifier, and it tells left
    // from right.
    if (hotkey.kind == Hotkey::Kind::modifier)
        return key(hotkey.keyCode);
    QString text;
    // The list fixes the order of the prefixes, whatever the bit values are. With the shift and
    // control bits set and the key D, the loop adds "Ctrl+" and then "Shift+", and the return
    // gives "Ctrl+Shift+D".
    for (const auto& [bit, name] :
         {std::pair{Hotkey::control, "Ctrl+"}, std::pair{Hotkey::option, "Alt+"},
          std::pair{Hotkey::shift, "Shift+"}, std::pair{Hotkey::command, "Super+"}})
        if (hotkey.modifiers & bit)
            text += name;
    return text + key(hotkey.keyCode);
}

} // namespace PCKeyNames

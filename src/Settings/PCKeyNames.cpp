/*
 * Builds the readable name of a hotkey from its key code and modifier bits. A key is looked up in
 * a fixed table and passes to KeyNames only when it is not there, so the table decides where both
 * know a key. Key 63 is answered before either, since its name depends on the installed fonts.
 */
#include "Settings/PCKeyNames.h"

#include <QFontDatabase>
#include <QStringList>
#include <map>

namespace PCKeyNames {

namespace {

const std::map<std::uint16_t, QString>& fixedNames() {
    static const std::map<std::uint16_t, QString> names{
        {36, "Return"},    {48, "Tab"},         {49, "Space"},      {51, "Backspace"},
        {53, "Esc"},       {54, "Right Super"}, {55, "Left Super"}, {56, "Left Shift"},
        {57, "Caps Lock"}, {58, "Left Alt"},    {59, "Left Ctrl"},  {60, "Right Shift"},
        {61, "Right Alt"}, {62, "Right Ctrl"},  {122, "F1"},        {120, "F2"},
        {99, "F3"},        {118, "F4"},         {96, "F5"},         {97, "F6"},
        {98, "F7"},        {100, "F8"},         {101, "F9"},        {109, "F10"},
        {103, "F11"},      {111, "F12"}};
    return names;
}

} // namespace

QString fnName() {
    // The fonts are searched once, on the first call, and the answer is kept.
    static const bool hasGlobe = QFontDatabase::families().contains("Noto Color Emoji");
    return hasGlobe ? QStringLiteral("Fn \U0001F310") : QStringLiteral("Fn");
}

QString keyName(std::uint16_t keyCode) {
    if (keyCode == 63)
        return fnName();
    const auto fixed = fixedNames().find(keyCode);
    if (fixed != fixedNames().end())
        return fixed->second;
    return KeyNames::name(keyCode);
}

QString name(const Hotkey& hotkey) {
    // A modifier used alone is named by its key, which also tells left from right; its modifier
    // bits are not read.
    if (hotkey.kind == Hotkey::Kind::modifier)
        return keyName(hotkey.keyCode);
    // The order is fixed: option and command with key 48 give Alt+Super+Tab.
    QStringList parts;
    if (hotkey.modifiers & Hotkey::control)
        parts << "Ctrl";
    if (hotkey.modifiers & Hotkey::option)
        parts << "Alt";
    if (hotkey.modifiers & Hotkey::shift)
        parts << "Shift";
    if (hotkey.modifiers & Hotkey::command)
        parts << "Super";
    parts << keyName(hotkey.keyCode);
    return parts.join('+');
}

} // namespace PCKeyNames

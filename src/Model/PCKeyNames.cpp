#include "Model/PCKeyNames.h"

#include "Platform/KeyboardLayout.h"

#include <map>

namespace {

const std::map<std::uint16_t, QString>& fixedNames() {
    static const std::map<std::uint16_t, QString> names{
        {54, "Right Super"}, {55, "Left Super"}, {56, "Left Shift"},  {57, "Caps Lock"},
        {58, "Left Alt"},    {59, "Left Ctrl"},  {60, "Right Shift"}, {61, "Right Alt"},
        {62, "Right Ctrl"},  {63, "Fn"},         {36, "Return"},      {48, "Tab"},
        {49, "Space"},       {51, "Backspace"},  {53, "Esc"},         {76, "Enter"},
        {117, "Delete"},     {115, "Home"},      {119, "End"},        {116, "Page Up"},
        {121, "Page Down"},  {123, "Left"},      {124, "Right"},      {125, "Down"},
        {126, "Up"},         {122, "F1"},        {120, "F2"},         {99, "F3"},
        {118, "F4"},         {96, "F5"},         {97, "F6"},          {98, "F7"},
        {100, "F8"},         {101, "F9"},        {109, "F10"},        {103, "F11"},
        {111, "F12"}};
    return names;
}

} // namespace

namespace PCKeyNames {

QString key(std::uint16_t keyCode) {
    const auto& names = fixedNames();
    if (const auto name = names.find(keyCode); name != names.end())
        return name->second;
    const QString characters = Platform::keyboardLayout().displayCharacters(keyCode);
    if (characters.isEmpty())
        return QStringLiteral("Key %1").arg(keyCode);
    return characters.toUpper();
}

QString display(const Hotkey& hotkey) {
    if (hotkey.kind == Hotkey::Kind::modifier)
        return key(hotkey.keyCode);
    QString text;
    for (const auto& [bit, name] :
         {std::pair{Hotkey::control, "Ctrl+"}, std::pair{Hotkey::option, "Alt+"},
          std::pair{Hotkey::shift, "Shift+"}, std::pair{Hotkey::command, "Super+"}})
        if (hotkey.modifiers & bit)
            text += name;
    return text + key(hotkey.keyCode);
}

} // namespace PCKeyNames

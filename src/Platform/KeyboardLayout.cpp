/*
 * Holds the KeyboardLayout service in a slot, and apart from it gives a fixed U.S. table from key
 * codes to characters, which needs no service to be set.
 */
#include "Platform/KeyboardLayout.h"

#include "Runtime/Backend.h"

#include <map>

namespace Platform {

namespace {

Runtime::ServiceSlot<KeyboardLayout>& slot() {
    static Runtime::ServiceSlot<KeyboardLayout> instance;
    return instance;
}

const bool needed = Runtime::needService<KeyboardLayout>("KeyboardLayout");

} // namespace

KeyboardLayout& keyboardLayout() {
    return slot().get();
}

void setKeyboardLayout(std::unique_ptr<KeyboardLayout> replacement) {
    slot().set(std::move(replacement));
}

QString usLayoutCharacters(std::uint16_t keyCode) {
    // Built once, on the first call. Number pad keys share characters with the main keys (18 and
    // 83 both give '1'), so a character does not lead back to a single key code.
    static const std::map<std::uint16_t, char> keys{
        {0, 'a'},   {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},   {6, 'z'},  {7, 'x'},
        {8, 'c'},   {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'},  {15, 'r'}, {16, 'y'},
        {17, 't'},  {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'},  {23, '5'}, {24, '='},
        {25, '9'},  {26, '7'}, {27, '-'}, {28, '8'}, {29, '0'}, {30, ']'},  {31, 'o'}, {32, 'u'},
        {33, '['},  {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {39, '\''}, {40, 'k'}, {41, ';'},
        {42, '\\'}, {43, ','}, {44, '/'}, {45, 'n'}, {46, 'm'}, {47, '.'},  {50, '`'}, {65, '.'},
        {67, '*'},  {69, '+'}, {75, '/'}, {78, '-'}, {81, '='}, {82, '0'},  {83, '1'}, {84, '2'},
        {85, '3'},  {86, '4'}, {87, '5'}, {88, '6'}, {89, '7'}, {91, '8'},  {92, '9'}};
    const auto key = keys.find(keyCode);
    // A key without an entry, such as Return (36) or Space (49), gives an empty string; letters
    // come in lower case.
    return key == keys.end() ? QString() : QString(QChar::fromLatin1(key->second));
}

} // namespace Platform

#include "Platform/Linux/VirtualKeyCodes.h"

#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"

#include <X11/keysym.h>
#include <map>

namespace Platform::Linux {

namespace {

// X numbers evdev keys from 8 up.
constexpr unsigned evdevOffset = 8;

// Virtual key code -> Linux input key code, by position on the keyboard.
const std::map<std::uint16_t, unsigned>& evdevCodes() {
    static const std::map<std::uint16_t, unsigned> codes{
        // Letters, digits and punctuation of the main block.
        {0, 30},
        {1, 31},
        {2, 32},
        {3, 33},
        {4, 35},
        {5, 34},
        {6, 44},
        {7, 45},
        {8, 46},
        {9, 47},
        {10, 86},
        {11, 48},
        {12, 16},
        {13, 17},
        {14, 18},
        {15, 19},
        {16, 21},
        {17, 20},
        {18, 2},
        {19, 3},
        {20, 4},
        {21, 5},
        {22, 7},
        {23, 6},
        {24, 13},
        {25, 10},
        {26, 8},
        {27, 12},
        {28, 9},
        {29, 11},
        {30, 27},
        {31, 24},
        {32, 22},
        {33, 26},
        {34, 23},
        {35, 25},
        {37, 38},
        {38, 36},
        {39, 40},
        {40, 37},
        {41, 39},
        {42, 43},
        {43, 51},
        {44, 53},
        {45, 49},
        {46, 50},
        {47, 52},
        {50, 41},
        // Return, Tab, Space, Delete, Escape.
        {36, 28},
        {48, 15},
        {49, 57},
        {51, 14},
        {53, 1},
        // Modifiers: Command is the Super key, Option the Alt key.
        {54, 126},
        {55, 125},
        {56, 42},
        {57, 58},
        {58, 56},
        {59, 29},
        {60, 54},
        {61, 100},
        {62, 97},
        // Keypad; Clear sits where Num Lock is.
        {65, 83},
        {67, 55},
        {69, 78},
        {71, 69},
        {75, 98},
        {76, 96},
        {78, 74},
        {81, 117},
        {82, 82},
        {83, 79},
        {84, 80},
        {85, 81},
        {86, 75},
        {87, 76},
        {88, 77},
        {89, 71},
        {91, 72},
        {92, 73},
        // Function keys.
        {122, 59},
        {120, 60},
        {99, 61},
        {118, 62},
        {96, 63},
        {97, 64},
        {98, 65},
        {100, 66},
        {101, 67},
        {109, 68},
        {103, 87},
        {111, 88},
        {105, 183},
        {107, 184},
        {113, 185},
        {106, 186},
        {64, 187},
        {79, 188},
        {80, 189},
        {90, 190},
        // Navigation, from Insert.
        {114, 110},
        {115, 102},
        {116, 104},
        {117, 111},
        {119, 107},
        {121, 109},
        {123, 105},
        {124, 106},
        {125, 108},
        {126, 103},
        // Volume keys and the Japanese keys.
        {72, 115},
        {73, 114},
        {74, 113},
        {93, 124},
        {94, 89},
        {95, 95}};
    return codes;
}

// The keys that type no character, by the keysym of what they do.
const std::map<std::uint16_t, unsigned long>& namedKeysyms() {
    static const std::map<std::uint16_t, unsigned long> keysyms{
        {KeyCode::returnKey, XK_Return},
        {KeyCode::tab, XK_Tab},
        {KeyCode::space, XK_space},
        {KeyCode::deleteBack, XK_BackSpace},
        {KeyCode::escape, XK_Escape},
        {KeyCode::keypadEnter, XK_KP_Enter},
        {KeyCode::insert, XK_Insert},
        {KeyCode::forwardDelete, XK_Delete},
        {KeyCode::home, XK_Home},
        {KeyCode::end, XK_End},
        {KeyCode::pageUp, XK_Prior},
        {KeyCode::pageDown, XK_Next},
        {KeyCode::left, XK_Left},
        {KeyCode::right, XK_Right},
        {KeyCode::down, XK_Down},
        {KeyCode::up, XK_Up},
        {KeyCode::rightCommand, XK_Super_R},
        {KeyCode::leftCommand, XK_Super_L},
        {KeyCode::leftShift, XK_Shift_L},
        {KeyCode::capsLock, XK_Caps_Lock},
        {KeyCode::leftOption, XK_Alt_L},
        {KeyCode::leftControl, XK_Control_L},
        {KeyCode::rightShift, XK_Shift_R},
        {KeyCode::rightOption, XK_Alt_R},
        {KeyCode::rightControl, XK_Control_R},
        {KeyCode::f1, XK_F1},
        {KeyCode::f2, XK_F2},
        {KeyCode::f3, XK_F3},
        {KeyCode::f4, XK_F4},
        {KeyCode::f5, XK_F5},
        {KeyCode::f6, XK_F6},
        {KeyCode::f7, XK_F7},
        {KeyCode::f8, XK_F8},
        {KeyCode::f9, XK_F9},
        {KeyCode::f10, XK_F10},
        {KeyCode::f11, XK_F11},
        {KeyCode::f12, XK_F12}};
    return keysyms;
}

// The main block's character keys come before Return; the keypad's share their characters.
constexpr std::uint16_t lastCharacterKey = 50;

} // namespace

std::optional<unsigned long> usKeysymFor(std::uint16_t keyCode) {
    if (const auto named = namedKeysyms().find(keyCode); named != namedKeysyms().end())
        return named->second;
    const QString typed = keyCode <= lastCharacterKey ? usLayoutCharacters(keyCode) : QString();
    // Latin-1 keysyms are their characters.
    if (typed.size() == 1)
        return typed[0].unicode();
    return std::nullopt;
}

std::optional<unsigned> xKeycodeFor(std::uint16_t keyCode) {
    const auto code = evdevCodes().find(keyCode);
    if (code == evdevCodes().end())
        return std::nullopt;
    return code->second + evdevOffset;
}

std::optional<std::uint16_t> keyCodeForX(unsigned xKeycode) {
    // Each position has one virtual key in the table.
    for (const auto& [keyCode, evdev] : evdevCodes())
        if (evdev + evdevOffset == xKeycode)
            return keyCode;
    return std::nullopt;
}

} // namespace Platform::Linux

#include "Platform/Linux/VirtualKeyCodes.h"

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
        // Navigation; Help sits where Insert is.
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

} // namespace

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

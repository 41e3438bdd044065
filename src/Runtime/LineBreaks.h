#pragma once

#include <QChar>

namespace Runtime {

// The characters Unicode breaks a line at: line feed, vertical tab, form feed, carriage return,
// next line, and the line and paragraph separators.
constexpr bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

constexpr bool isLineBreak(QChar c) {
    return isLineBreak(char32_t(c.unicode()));
}

} // namespace Runtime

#pragma once

#include <QString>

namespace Runtime {

// A text as a terminal shows it without acting on it, whatever it holds: each control
// character, line or paragraph separator and bidirectional control escaped ("\n", "\x1b",
// "\u202e"), everything else as it is.
QString escaped(const QString& text);
// One character as `escaped` shows it.
QString escaped(char32_t character);

// Writes `line`, escaped, and its line break to standard output and flushes it, so that whoever
// reads the pipe sees each line as it is printed. Lines may come from any thread: one write per
// line keeps them whole.
void printLine(const QString& line);
// The same on standard error.
void printErrorLine(const QString& line);
// Writes each line of `text`, a text of several lines, as `printLine` does, in one write: its
// line breaks stay, and one at its end adds no empty line.
void printLines(const QString& text);

} // namespace Runtime

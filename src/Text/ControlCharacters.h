#pragma once

#include <QString>

// What a text holds that no one can see or means to type: control characters (an escape that
// ends a terminal's paste, a bell), bidirectional controls that reorder what is shown, and
// invisible format characters (a byte-order mark, a zero-width space, tags). Whatever makes a
// text, a recogniser's word pieces, a dictionary entry or a rewrite, may hold them.
namespace ControlCharacters {

// What becomes of a line break or a tab: the layout of a text, or a blank between words.
enum class Breaks { kept, spaced };

// `text` without them: those that part words (a line break, a tab, a carriage return, a line or
// paragraph separator) become a space, but for the line breaks and tabs `breaks` keeps; the
// others go. A zero-width joiner between two pictographs, which joins them into one, stays.
QString cut(const QString& text, Breaks breaks);

} // namespace ControlCharacters

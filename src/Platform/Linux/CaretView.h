#pragma once

#include "Platform/Accessibility.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace Platform::Linux {

// One text object of another application as AT-SPI shows it, read a piece at a time: its whole
// text costs the application work that grows with it (a long document, a log, a sheet's cell
// holding a book), so only its length and the characters near the caret are asked for. A rich-text
// field (a browser's editable page area) holds one U+FFFC for each object embedded in it: a
// paragraph, a list, a link. Offsets are in characters, as AT-SPI counts them; a read that fails
// answers nothing.
class TextNode {
public:
    virtual ~TextNode() = default;
    virtual std::optional<long> characterCount() = 0;
    // The characters from `start` up to `end`.
    virtual std::optional<QString> text(long start, long end) = 0;
    // -1 when the caret is not in this object.
    virtual long caret() = 0;
    // The selected characters, start before end, when something is selected in this object.
    virtual std::optional<std::pair<long, long>> selection() = 0;
    // The object that stands at `offset` of the text; nothing when it cannot be read.
    virtual std::unique_ptr<TextNode> embedded(long offset) = 0;
    // Whether the object is laid out on lines of its own (a paragraph, a list, a quote) rather
    // than inside a line (a link, a picture).
    virtual bool isBlock() = 0;
};

// The most characters read of one object: all of an object that holds no more, else as many
// before its caret and a line's worth after it.
inline constexpr long mostCharactersRead = 20000;
inline constexpr long charactersAfterCaret = 200;

// An object's text as a person reads it near the caret, and the caret's range in it, in UTF-16
// units. The browsers keep the caret of a field in the paragraph it stands in and give the field
// itself only an object character there, so the view follows the caret down into that paragraph;
// a paragraph starts on a line of its own. The other embedded objects read as line breaks, except
// an inline one just before the caret, which reads as its own text.
struct CaretView {
    QString text;
    // Where the text starts in the object: the characters before it were not read, and count one
    // unit each.
    long start = 0;
    // Whether the text is all the object holds.
    bool whole = false;
    // The caret or selection, from the object's start; none when the caret is not in it.
    std::optional<AccessibilityRange> range;
};

// The view of the object, or nothing when its text could not be read.
std::optional<CaretView> caretView(TextNode& node);

} // namespace Platform::Linux

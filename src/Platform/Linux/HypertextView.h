#pragma once

#include "Platform/Accessibility.h"
#include "Runtime/Visibility.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace Platform::Linux {

// One object of a rich-text field (a browser's editable page area) as AT-SPI shows it. Its text
// holds one U+FFFC for each object embedded in it: a paragraph, a list, a link. Offsets are in
// characters, as AT-SPI counts them.
class HypertextNode {
public:
    virtual ~HypertextNode() = default;
    virtual std::optional<QString> text() = 0;
    // -1 when the caret is not in this object.
    virtual int caret() = 0;
    // The selected characters, start before end, when something is selected in this object.
    virtual std::optional<std::pair<int, int>> selection() = 0;
    // The object that stands at `offset` of the text; nothing when it cannot be read.
    virtual std::unique_ptr<HypertextNode> embedded(int offset) = 0;
    // Whether the object is laid out on lines of its own (a paragraph, a list, a quote) rather
    // than inside a line (a link, a picture).
    virtual bool isBlock() = 0;
};

// A field's text as a person reads it near the caret, and the caret's range in it in UTF-16
// units. The browsers keep the caret of a field in the paragraph it stands in and give the field
// itself only an object character there, so the view follows the caret down into that paragraph
// and reads its text whole; a paragraph starts on a line of its own. The other embedded objects
// read as line breaks, except an inline one just before the caret, which reads as its own text.
struct HypertextView {
    QString text;
    std::optional<AccessibilityRange> range;
};

bool holdsEmbeddedObjects(const QString& text);

// The view of the object whose text, `text`, has just been read.
TAVRIN_EXPORT HypertextView hypertextView(const QString& text, HypertextNode& node);

} // namespace Platform::Linux

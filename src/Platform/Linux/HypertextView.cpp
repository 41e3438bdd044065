#include "Platform/Linux/HypertextView.h"

#include "Runtime/LineBreaks.h"

#include <algorithm>
#include <vector>

namespace Platform::Linux {

namespace {

// What stands in an object's text for each object embedded in it.
constexpr char32_t objectReplacement = U'\uFFFC';
// Paragraphs in paragraphs (a list in a quote in a field) are followed this deep at most.
constexpr int deepest = 16;
// How many characters before the caret an inline object is read as its text: as far as the caret
// fitting looks back.
constexpr int nearCaret = 8;

using Runtime::isLineBreak;

// The view's text as it grows; a paragraph that ends puts what follows on a new line.
class Lines {
public:
    // Adds `piece`; answers where it starts.
    long add(const QString& piece) {
        if (piece.isEmpty())
            return text.size();
        if (breakDue && !isLineBreak(piece.front()))
            text += u'\n';
        breakDue = false;
        const long start = text.size();
        text += piece;
        return start;
    }
    void startParagraph() {
        if (!text.isEmpty() && !isLineBreak(text.back()))
            text += u'\n';
        breakDue = false;
    }
    void endParagraph() { breakDue = true; }
    long size() const { return text.size(); }

    QString text;

private:
    bool breakDue = false;
};

HypertextView viewOf(const QString& text, HypertextNode& node, int caret, int depth);

// An embedded object that the caret is not in: a paragraph is a line break; an inline object
// just before the caret reads as its text, so that a dictation after a link or a mention is
// joined to it as to a word, and one without text stays an object character.
QString objectText(HypertextNode& node, int offset, int caret) {
    const QString lineBreak(u'\n');
    if (offset >= caret || caret - offset > nearCaret)
        return lineBreak;
    const auto object = node.embedded(offset);
    if (!object || object->isBlock())
        return lineBreak;
    const auto text = object->text();
    if (!text || text->isEmpty())
        return QString::fromUcs4(&objectReplacement, 1);
    return *text;
}

// The view of the object the caret is in, and whether it is a paragraph of its own.
struct CaretObject {
    HypertextView view;
    bool block = false;
};

std::optional<CaretObject> caretObject(HypertextNode& node, int offset, int depth) {
    if (depth >= deepest)
        return std::nullopt;
    const auto object = node.embedded(offset);
    if (!object)
        return std::nullopt;
    const int caret = object->caret();
    if (caret < 0)
        return std::nullopt;
    const auto text = object->text();
    if (!text)
        return std::nullopt;
    return CaretObject{viewOf(*text, *object, caret, depth + 1), object->isBlock()};
}

HypertextView viewOf(const QString& text, HypertextNode& node, int caret, int depth) {
    const auto characters = text.toUcs4();
    const int count = int(characters.size());
    const bool onObject = caret >= 0 && caret < count && characters[caret] == objectReplacement;
    const auto inner = onObject ? caretObject(node, caret, depth) : std::nullopt;
    // Where each character of the object's text starts in the view.
    std::vector<long> starts(count + 1);
    Lines lines;
    std::optional<AccessibilityRange> range;
    for (int index = 0; index < count; ++index) {
        const char32_t character = characters[index];
        if (character != objectReplacement) {
            starts[index] = lines.add(QString::fromUcs4(&character, 1));
        } else if (index != caret || !inner) {
            // Beside the object the caret is in, every other object reads as a line break.
            starts[index] = lines.add(inner ? QString(u'\n') : objectText(node, index, caret));
        } else {
            if (inner->block)
                lines.startParagraph();
            starts[index] = lines.add(inner->view.text);
            if (inner->view.range)
                range = AccessibilityRange{starts[index] + inner->view.range->location,
                                           inner->view.range->length};
            if (inner->block)
                lines.endParagraph();
        }
    }
    starts[count] = lines.size();
    if (!inner && caret >= 0 && caret <= count) {
        const auto selected = node.selection();
        const int from = selected ? std::clamp(selected->first, 0, count) : caret;
        const int to = selected ? std::clamp(selected->second, from, count) : caret;
        range = AccessibilityRange{starts[from], starts[to] - starts[from]};
    }
    return {lines.text, range};
}

} // namespace

bool holdsEmbeddedObjects(const QString& text) {
    return text.contains(QString::fromUcs4(&objectReplacement, 1));
}

HypertextView hypertextView(const QString& text, HypertextNode& node) {
    return viewOf(text, node, node.caret(), 0);
}

} // namespace Platform::Linux

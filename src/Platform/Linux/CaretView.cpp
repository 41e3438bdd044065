#include "Platform/Linux/CaretView.h"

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

// What was read of one object: the characters of its window, and the caret and selection in
// them.
struct Read {
    QString text;
    long begin = 0;
    bool whole = false;
    long caret = -1;
    std::optional<std::pair<long, long>> selection;
};

// The object's characters around its caret, all of them when it holds no more than are read;
// nothing of a long object that the caret is not in.
std::optional<Read> readNearCaret(TextNode& node) {
    const auto count = node.characterCount();
    if (!count)
        return std::nullopt;
    const long caret = node.caret();
    long begin = 0;
    long end = *count;
    if (*count > mostCharactersRead) {
        begin = std::clamp(caret - mostCharactersRead, 0L, *count);
        end = caret < 0 ? 0 : std::min(*count, caret + charactersAfterCaret);
    }
    QString text;
    if (end > begin) {
        const auto read = node.text(begin, end);
        if (!read)
            return std::nullopt;
        text = *read;
    }
    // The characters read, counted again: an object that changed meanwhile gives fewer.
    const long read = long(text.toUcs4().size());
    const auto within = [&](long offset) {
        return std::clamp(offset - begin, 0L, read);
    };
    Read found{text, begin, begin == 0 && read == *count};
    if (caret >= begin && caret <= begin + read) {
        found.caret = caret - begin;
        if (const auto selected = node.selection())
            found.selection = std::pair(within(selected->first), within(selected->second));
    }
    return found;
}

// The view of a read object's text, its range from the start of that text.
struct View {
    QString text;
    std::optional<AccessibilityRange> range;
};

View viewOf(const Read& read, TextNode& node, int depth);

// An object embedded in a read window, at `offset` of the window.
std::unique_ptr<TextNode> embeddedIn(TextNode& node, const Read& read, long offset) {
    return node.embedded(read.begin + offset);
}

// An inline object's text, its end when it is long.
std::optional<QString> inlineText(TextNode& object) {
    const auto count = object.characterCount();
    if (!count)
        return std::nullopt;
    if (*count == 0)
        return QString();
    return object.text(std::max(0L, *count - mostCharactersRead), *count);
}

// An embedded object that the caret is not in: a paragraph is a line break; an inline object
// just before the caret reads as its text, so that a dictation after a link or a mention is
// joined to it as to a word, and one without text stays an object character.
QString objectText(TextNode& node, const Read& read, long offset) {
    const QString lineBreak(u'\n');
    if (offset >= read.caret || read.caret - offset > nearCaret)
        return lineBreak;
    const auto object = embeddedIn(node, read, offset);
    if (!object || object->isBlock())
        return lineBreak;
    const auto text = inlineText(*object);
    if (!text || text->isEmpty())
        return QString::fromUcs4(&objectReplacement, 1);
    return *text;
}

// The view of the object the caret is in, and whether it is a paragraph of its own.
struct CaretObject {
    View view;
    bool block = false;
};

std::optional<CaretObject> caretObject(TextNode& node, const Read& read, long offset, int depth) {
    if (depth >= deepest)
        return std::nullopt;
    const auto object = embeddedIn(node, read, offset);
    if (!object)
        return std::nullopt;
    const auto inner = readNearCaret(*object);
    if (!inner || inner->caret < 0)
        return std::nullopt;
    return CaretObject{viewOf(*inner, *object, depth + 1), object->isBlock()};
}

View viewOf(const Read& read, TextNode& node, int depth) {
    const auto characters = read.text.toUcs4();
    const long count = long(characters.size());
    const long caret = read.caret;
    const bool onObject = caret >= 0 && caret < count && characters[caret] == objectReplacement;
    const auto inner = onObject ? caretObject(node, read, caret, depth) : std::nullopt;
    // Where each character of the object's text starts in the view.
    std::vector<long> starts(count + 1);
    Lines lines;
    std::optional<AccessibilityRange> range;
    for (long index = 0; index < count; ++index) {
        const char32_t character = characters[index];
        if (character != objectReplacement) {
            starts[index] = lines.add(QString::fromUcs4(&character, 1));
        } else if (index != caret || !inner) {
            // Beside the object the caret is in, every other object reads as a line break.
            starts[index] = lines.add(inner ? QString(u'\n') : objectText(node, read, index));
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
    if (!inner && caret >= 0) {
        const long from = read.selection ? read.selection->first : caret;
        const long to = read.selection ? std::max(read.selection->second, from) : caret;
        range = AccessibilityRange{starts[from], starts[to] - starts[from]};
    }
    return {lines.text, range};
}

} // namespace

std::optional<CaretView> caretView(TextNode& node) {
    const auto read = readNearCaret(node);
    if (!read)
        return std::nullopt;
    const View view = viewOf(*read, node, 0);
    CaretView found{view.text, read->begin, read->whole, std::nullopt};
    if (view.range)
        found.range = AccessibilityRange{read->begin + view.range->location, view.range->length};
    return found;
}

} // namespace Platform::Linux

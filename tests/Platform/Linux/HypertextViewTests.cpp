/*
 * Checks how hypertextView flattens a rich-text field, whose paragraphs, links and pictures are
 * nested objects, into one text with the caret or selection as a range in it. A tree of Shown
 * values describes the field, and ShownNode presents it through the HypertextNode interface that
 * hypertextView walks. The text of the paragraph with the caret is read in full, while other
 * paragraphs count as line breaks. Inline objects join the line they stand in.
 */
#include "Platform/Linux/HypertextView.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Platform::Linux::HypertextNode;
using Platform::Linux::hypertextView;

// The object replacement character, which holds the place of an embedded object in its parent's
// text.
const QString object(QChar(u'\uFFFC'));

// An object of a page's rich-text field: its text, caret and layout, and the objects embedded in
// it, each at the offset of its object character.
struct Shown {
    QString text;
    // Counted in this object's own text; -1 when the caret is not in it.
    int caret = -1;
    bool block = true;
    // Nested by value, so copying a Shown copies everything embedded in it.
    std::vector<Shown> embedded;
    // Where the object character stands in the parent's text; the field itself has no parent and
    // keeps -1.
    int offset = -1;
    std::optional<std::pair<int, int>> selection;
};

// The helpers fill Shown by the order of its members, so a change of that order has to be made in
// all three.
Shown field(const QString& text, int caret, std::vector<Shown> embedded = {}) {
    return {text, caret, true, std::move(embedded), -1, {}};
}
Shown paragraph(int offset, const QString& text, int caret = -1, std::vector<Shown> embedded = {}) {
    return {text, caret, true, std::move(embedded), offset, {}};
}
// Not a block, so its words follow the text before it without a line break: "See " and "the site"
// give "See the site".
Shown inlineObject(int offset, const QString& text, int caret = -1) {
    return {text, caret, false, {}, offset, {}};
}

class ShownNode : public HypertextNode {
public:
    explicit ShownNode(const Shown& shown) : shown(shown) {}
    std::optional<QString> text() override { return shown.text; }
    int caret() override { return shown.caret; }
    std::optional<std::pair<int, int>> selection() override { return shown.selection; }
    std::unique_ptr<HypertextNode> embedded(int offset) override {
        for (const Shown& object : shown.embedded)
            if (object.offset == offset)
                return std::make_unique<ShownNode>(object);
        // Null stands for an object that cannot be read, which the view turns into a line break.
        return nullptr;
    }
    bool isBlock() override { return shown.block; }

private:
    // Only a reference: the Shown tree has to outlive the node and stay unchanged, as nodes made
    // by embedded point into its vectors.
    const Shown& shown;
};

struct Case {
    const char* name;
    Shown field;
    QString text;
    // The part of the expected text before the caret, easier to check by eye than a number. Carets
    // in the tree count whole characters but the view counts UTF-16 units: caret 6 in "Done" plus
    // a blank and an emoji is unit 7 there, and 9 once "A" and the line break come first.
    QString beforeCaret;
};

// The shapes are those Chromium and Firefox show for a contenteditable: the field holds the caret
// at the object character of the paragraph the caret is in, and that paragraph holds it at its
// own offset.
TEST(HypertextView, TheCaretIsReadInTheParagraphItStandsIn) {
    const Case cases[] = {
        {"Chromium after Return: the typed line stays text, the new paragraph holds the caret",
         field("Hello there." + object, 12, {paragraph(12, "\n", 0)}), "Hello there.\n\n",
         "Hello there.\n"},
        {"Firefox after Return: each line is a paragraph of its own",
         field(object + object, 1, {paragraph(0, "Hello there."), paragraph(1, "\n", 0)}), "\n\n",
         "\n"},
        {"typing on in the new paragraph",
         field("Hello there." + object, 12, {paragraph(12, "Thanks", 6)}), "Hello there.\nThanks",
         "Hello there.\nThanks"},
        {"the caret in the first of two paragraphs; the second follows on a line of its own",
         field(object + object, 0, {paragraph(0, "Hello", 5), paragraph(1, "Bye")}), "Hello\n",
         "Hello"},
        {"text after a paragraph starts a new line",
         field(object + "after", 0, {paragraph(0, "Hello", 5)}), "Hello\nafter", "Hello"},
        {"a list item in a list",
         field(object, 0,
               {paragraph(0, object + object, 1,
                          {paragraph(0, "\u2022 First"), paragraph(1, "\u2022 Second", 8)})}),
         "\n\u2022 Second", "\n\u2022 Second"},
        {"a link just before the caret reads as its words",
         field("See " + object, 5, {inlineObject(4, "the site")}), "See the site", "See the site"},
        {"the caret at the end of a link",
         field("See " + object, 4, {inlineObject(4, "the site", 8)}), "See the site",
         "See the site"},
        {"the caret at the start of a link follows the text before it",
         field("See " + object, 4, {inlineObject(4, "the site", 0)}), "See the site", "See "},
        {"a picture just before the caret stays an object",
         field("Hi " + object, 4, {inlineObject(3, "")}), "Hi " + object, "Hi " + object},
        {"a paragraph that cannot be read counts as a line break",
         field("Hi" + object + "there", 8), "Hi\nthere", "Hi\nthere"},
        {"characters beyond the first plane count two units",
         field("A" + object, 1, {paragraph(1, "Done \U0001F44D", 6)}), "A\nDone \U0001F44D",
         "A\nDone \U0001F44D"},
    };
    for (const auto& [name, shown, text, beforeCaret] : cases) {
        ShownNode node(shown);
        const auto view = hypertextView(shown.text, node);
        EXPECT_EQ(view.text, text) << name;
        ASSERT_TRUE(view.range) << name;
        // No row sets a selection, so the range is a bare caret.
        EXPECT_EQ(view.range->length, 0) << name;
        EXPECT_EQ(view.text.left(view.range->location), beforeCaret) << name;
    }
}

// A selection in the paragraph the caret is in: the range starts where the selection does.
TEST(HypertextView, ASelectionInAParagraphIsTheRange) {
    Shown selected = paragraph(3, "Hello world", 11);
    // Set before the field is built, because the field takes a copy of the paragraph.
    selected.selection = std::pair(6, 11);
    const Shown shown = field("Hi." + object, 3, {selected});
    ShownNode node(shown);
    const auto view = hypertextView(shown.text, node);
    EXPECT_EQ(view.text, "Hi.\nHello world");
    // "Hi." and the line break take 4 units, so a selection from 6 to 11 starts at 10 and is 5
    // long.
    EXPECT_EQ(view.range, (Platform::AccessibilityRange{10, 5}));
}

// A field the caret is not in has no range.
TEST(HypertextView, NoCaretNoRange) {
    const Shown shown = field("Hi." + object, -1, {paragraph(3, "there")});
    ShownNode node(shown);
    const auto view = hypertextView(shown.text, node);
    // With no caret to follow, the paragraph's words are left out and it counts as a line break.
    EXPECT_EQ(view.text, "Hi.\n");
    EXPECT_FALSE(view.range);
}

} // namespace

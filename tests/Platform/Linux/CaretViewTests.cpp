#include "Platform/Linux/CaretView.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace Platform::Linux;
using Platform::AccessibilityRange;

const QString object(QChar(u'\uFFFC'));

// An object of a page's rich-text field: its text, caret and layout, and the objects embedded in
// it, each at the offset of its object character.
struct Shown {
    QString text;
    int caret = -1;
    bool block = true;
    std::vector<Shown> embedded;
    int offset = -1;
    std::optional<std::pair<long, long>> selection;
};

Shown field(const QString& text, int caret, std::vector<Shown> embedded = {}) {
    return {text, caret, true, std::move(embedded), -1, {}};
}
Shown paragraph(int offset, const QString& text, int caret = -1, std::vector<Shown> embedded = {}) {
    return {text, caret, true, std::move(embedded), offset, {}};
}
Shown inlineObject(int offset, const QString& text, int caret = -1) {
    return {text, caret, false, {}, offset, {}};
}

class ShownNode : public TextNode {
public:
    explicit ShownNode(const Shown& shown) : shown(shown) {}
    std::optional<long> characterCount() override { return long(shown.text.toUcs4().size()); }
    std::optional<QString> text(long start, long end) override {
        const auto characters = shown.text.toUcs4();
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()) + start,
                                 end - start);
    }
    long caret() override { return shown.caret; }
    std::optional<std::pair<long, long>> selection() override { return shown.selection; }
    std::unique_ptr<TextNode> embedded(long offset) override {
        for (const Shown& object : shown.embedded)
            if (object.offset == offset)
                return std::make_unique<ShownNode>(object);
        return nullptr;
    }
    bool isBlock() override { return shown.block; }

private:
    const Shown& shown;
};

struct Case {
    const char* name;
    Shown field;
    QString text;
    QString beforeCaret;
};

// The shapes are those Chromium and Firefox show for a contenteditable: the field holds the caret
// at the object character of the paragraph the caret is in, and that paragraph holds it at its
// own offset.
TEST(CaretView, TheCaretIsReadInTheParagraphItStandsIn) {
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
        const auto view = caretView(node);
        ASSERT_TRUE(view) << name;
        EXPECT_EQ(view->text, text) << name;
        ASSERT_TRUE(view->range) << name;
        EXPECT_EQ(view->range->length, 0) << name;
        EXPECT_EQ(view->text.left(view->range->location), beforeCaret) << name;
    }
}

// A selection in the paragraph the caret is in: the range starts where the selection does.
TEST(CaretView, ASelectionInAParagraphIsTheRange) {
    Shown selected = paragraph(3, "Hello world", 11);
    selected.selection = std::pair(6, 11);
    const Shown shown = field("Hi." + object, 3, {selected});
    ShownNode node(shown);
    const auto view = caretView(node);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text, "Hi.\nHello world");
    EXPECT_EQ(view->range, (AccessibilityRange{10, 5}));
}

// A field the caret is not in has no range.
TEST(CaretView, NoCaretNoRange) {
    const Shown shown = field("Hi." + object, -1, {paragraph(3, "there")});
    ShownNode node(shown);
    const auto view = caretView(node);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text, "Hi.\n");
    EXPECT_FALSE(view->range);
}

// A text of any length, made as it is read: each character is its offset's place in a line of
// prose, but for `before`, which ends at the caret. The reads are noted, so that a test sees what
// the application was asked to make.
class LongText : public TextNode {
public:
    LongText(long count, long caret, const QString& before = {})
        : count(count), at(caret), before(before.toUcs4()) {}

    std::optional<long> characterCount() override { return count; }
    std::optional<QString> text(long start, long end) override {
        longestRead = std::max(longestRead, end - start);
        std::u32string made;
        for (long offset = start; offset < end; ++offset)
            made += character(offset);
        return QString::fromStdU32String(made);
    }
    long caret() override { return at; }
    std::optional<std::pair<long, long>> selection() override { return std::nullopt; }
    std::unique_ptr<TextNode> embedded(long) override { return nullptr; }
    bool isBlock() override { return true; }

    long longestRead = 0;

private:
    char32_t character(long offset) const {
        const long fromEnd = at - offset;
        if (fromEnd > 0 && fromEnd <= long(before.size()))
            return before[before.size() - fromEnd];
        static const std::u32string line = U"the quick brown fox jumps over the lazy dog. ";
        return line[std::size_t(offset) % line.size()];
    }

    long count;
    long at;
    QList<uint> before;
};

// However long the text, the application is asked for its length and the characters near the
// caret, never more: the text before the caret reads true, its characters beyond the first plane
// counted as two units, and a long text is not given as the whole.
TEST(CaretView, ALongTextIsReadOnlyNearItsCaret) {
    const long mostAsked = mostCharactersRead + charactersAfterCaret;
    struct Case {
        const char* name;
        long count;
        long caret;
        QString before;
        bool whole;
    };
    const Case cases[] = {
        {"a short field is read whole", 40, 30, "station,", true},
        {"a long document, the caret at its end", 50'000'000, 50'000'000, "station,", false},
        {"a long document, the caret in its middle", 50'000'000, 20'000'000, "station,", false},
        {"a long document, the caret near its start", 50'000'000, 100, "station,", false},
        {"a thumbs-up just before the caret", 50'000'000, 30'000'000, "done \U0001F44D", false},
    };
    for (const Case& row : cases) {
        LongText node(row.count, row.caret, row.before);
        const auto view = caretView(node);
        ASSERT_TRUE(view) << row.name;
        EXPECT_LE(node.longestRead, mostAsked) << row.name;
        EXPECT_EQ(view->whole, row.whole) << row.name;
        ASSERT_TRUE(view->range) << row.name;
        const long caretInView = view->range->location - view->start;
        ASSERT_GE(caretInView, row.before.size()) << row.name;
        EXPECT_EQ(view->text.mid(caretInView - row.before.size(), row.before.size()), row.before)
            << row.name;
    }
}

// A long text the caret is not in gives nothing to read: no part of it is near a caret.
TEST(CaretView, ALongTextWithoutTheCaretIsNotRead) {
    LongText node(50'000'000, -1);
    const auto view = caretView(node);
    ASSERT_TRUE(view);
    EXPECT_EQ(node.longestRead, 0);
    EXPECT_FALSE(view->whole);
    EXPECT_FALSE(view->range);
}

// A paragraph holding the caret in a rich-text field is read near the caret too, however long.
TEST(CaretView, ALongParagraphOfARichTextFieldIsReadNearItsCaret) {
    class Field : public LongText {
    public:
        Field() : LongText(1, 0) {}
        std::optional<QString> text(long, long) override { return object; }
        std::unique_ptr<TextNode> embedded(long offset) override {
            return offset == 0 ? std::make_unique<LongText>(10'000'000, 9'000'000, "station,")
                               : nullptr;
        }
    };
    Field field;
    const auto view = caretView(field);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->range);
    EXPECT_TRUE(view->text.left(view->range->location - view->start).endsWith("station,"))
        << view->text.right(40).toStdString();
    EXPECT_LE(view->text.size(), mostCharactersRead + charactersAfterCaret + 2);
}

} // namespace

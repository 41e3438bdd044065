/*
 * Checks how items of given sizes are broken into lines, measured and placed, first as plain
 * arithmetic and then through real widgets. The arithmetic builds up in steps: arranging decides
 * which items share a line, fitting gives the space those lines take, and placing turns them into
 * corners. The layout tests then expect the same line breaks from widgets, with hidden ones left
 * out and wrapping text held to the line's width.
 */
#include "Ui/Flow.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Stands for a width nobody has proposed: no sum of items reaches it, so everything stays on one
// line.
constexpr double unbounded = std::numeric_limits<double>::infinity();

// Keeps only the item indices of each row, so a wrong break shows apart from a wrong measure.
std::vector<std::vector<int>> lines(const std::vector<Flow::Row>& rows) {
    std::vector<std::vector<int>> items;
    for (const Flow::Row& row : rows)
        items.push_back(row.items);
    return items;
}

TEST(FlowArrange, BreaksLinesOnlyWhenTheNextItemWouldPassTheWidth) {
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        double width;
        double spacing;
        std::vector<std::vector<int>> lines;
    };
    const QSizeF swatch(28, 28);
    // Three swatches need 28 + 2 + 28 + 2 + 28 = 88, so 88 holds them and 87 does not. An item
    // wider than the line gets a line to itself with no empty line before it. No items still give
    // one line, an empty one.
    const std::vector<Case> cases = {
        {"exactly full stays", {swatch, swatch, swatch}, 88, 2, {{0, 1, 2}}},
        {"one point short wraps", {swatch, swatch, swatch}, 87, 2, {{0, 1}, {2}}},
        {"lone wide item", {{300, 20}}, 100, 6, {{0}}},
        {"wide item after another", {{40, 20}, {300, 20}, {40, 20}}, 100, 6, {{0}, {1}, {2}}},
        {"no items", {}, 100, 6, {{}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines(Flow::arrange(c.sizes, c.width, c.spacing)), c.lines) << c.name;
}

TEST(FlowArrange, LinesMeasureTheirItemsAndGaps) {
    // 30 + 6 + 40 = 76 fits in 80, and adding 6 + 50 would not. A line's width has no gap after
    // its last item, and its height is that of its tallest item.
    const auto rows = Flow::arrange({{30, 20}, {40, 30}, {50, 10}}, 80, 6);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].width, 76);
    EXPECT_DOUBLE_EQ(rows[0].height, 30);
    EXPECT_DOUBLE_EQ(rows[1].width, 50);
    EXPECT_DOUBLE_EQ(rows[1].height, 10);
}

TEST(FlowFittingSize, WidestLineCappedAtTheProposalAndLinesStackedWithTheirGap) {
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        double width;
        QSizeF expected;
    };
    // At 87 the widest line is 28 + 2 + 28 = 58, and the height adds the gap of 6 between lines.
    // The 300-wide chip is reported as 120, so the result does not ask for more than was proposed.
    const std::vector<Case> cases = {
        {"nothing asks for no space", {}, 200, {0, 0}},
        {"no proposal keeps one line", {{28, 28}, {28, 28}, {28, 28}}, unbounded, {88, 28}},
        {"two lines", {{28, 28}, {28, 28}, {28, 20}}, 87, {58, 28 + 6 + 20}},
        {"lone wide chip reports the proposal", {{300, 22}}, 120, {120, 22}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flow::fittingSize(c.sizes, c.width, 2, 6), c.expected) << c.name;
}

TEST(FlowPlace, LeftAlignsLinesAndCentresItemsOnTheirLine) {
    // The first two items take 40 + 6 + 40 = 86 of the 100, and the third wraps. The bounds start
    // away from zero so that a forgotten offset would show.
    const auto corners = Flow::place({{40, 20}, {40, 30}, {50, 10}}, QRectF(10, 5, 100, 200), 6, 8);
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[0], QPointF(10, 10)); // 5 below the 30-point line's top
    // The second item starts at 10 + 40 + 6 = 56 and fills its line's height, so it stays at the
    // top.
    EXPECT_EQ(corners[1], QPointF(56, 5));
    EXPECT_EQ(corners[2], QPointF(10, 5 + 30 + 8));
    EXPECT_TRUE(Flow::place({}, QRectF(0, 0, 100, 100), 6, 8).empty());
}

// A row of buttons too wide for its line wraps, each line ending at the right edge; tiles stand
// centred.
TEST(FlowPlace, LinesEndAtTheRightEdgeOrStandCentredWhenAskedTo) {
    const std::vector<QSizeF> sizes{{40, 20}, {40, 30}, {50, 10}};
    const QRectF bounds(10, 5, 100, 200);
    const auto trailing = Flow::place(sizes, bounds, 6, 8, {Qt::AlignRight});
    ASSERT_EQ(trailing.size(), 3u);
    // The right edge is at 10 + 100 = 110 and the first line is 86 wide. The line moves as a
    // whole, so its items keep their gap of 6.
    EXPECT_EQ(trailing[0], QPointF(110 - 86, 10));
    EXPECT_EQ(trailing[1], QPointF(110 - 40, 5));
    EXPECT_EQ(trailing[2], QPointF(110 - 50, 5 + 30 + 8));
    const auto centred = Flow::place(sizes, bounds, 6, 8, {Qt::AlignHCenter});
    // Half of what each line leaves free: (100 - 86) / 2 = 7 and (100 - 50) / 2 = 25.
    EXPECT_EQ(centred[0], QPointF(10 + 7, 10));
    EXPECT_EQ(centred[2], QPointF(10 + 25, 5 + 30 + 8));
}

// Items of one size spread over as few lines as the width and the most per line allow, as evenly
// as they can be.
TEST(FlowArrange, EvenLinesSpreadTheItemsOverTheFewestLines) {
    struct Case {
        const char* name;
        int count;
        double width;
        std::vector<std::vector<int>> lines;
    };
    const QSizeF tile(100, 60);
    // Three tiles need 3 * 100 + 2 * 10 = 320. Four then take two lines, split 2 and 2 instead of
    // 3 and 1; an odd item goes to the earlier line. At 500 all four would fit in 430, and only
    // the limit of three breaks them.
    const std::vector<Case> cases = {
        {"five where three fit", 5, 320, {{0, 1, 2}, {3, 4}}},
        {"four where three fit", 4, 320, {{0, 1}, {2, 3}}},
        {"four where all fit, three at most", 4, 500, {{0, 1}, {2, 3}}},
        {"three where two fit", 3, 210, {{0, 1}, {2}}},
        {"five where one fits", 5, 150, {{0}, {1}, {2}, {3}, {4}}},
        {"three where all fit", 3, 320, {{0, 1, 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines(Flow::arrange(std::vector<QSizeF>(std::size_t(c.count), tile), c.width, 10,
                                      {Qt::AlignHCenter, 3})),
                  c.lines)
            << c.name;
}

TEST(FlowLayout, PlacesWidgetsAtTheirHintsAndSkipsHiddenOnes) {
    QWidget page;
    auto* flow = new Flow(6, 8, &page);
    std::vector<QWidget*> chips;
    for (int width : {40, 50, 60}) {
        auto* chip = new QWidget(&page);
        chip->setFixedSize(width, 24);
        flow->addWidget(chip);
        chips.push_back(chip);
    }
    chips[1]->hide();
    EXPECT_TRUE(flow->hasHeightForWidth());
    // With the 50-wide chip hidden, 40 + 6 + 60 = 106 is one line; its gap is gone too. One less
    // wraps, and the second line starts at 24 + 8 = 32.
    EXPECT_EQ(flow->heightForWidth(106), 24);
    EXPECT_EQ(flow->heightForWidth(105), 24 + 8 + 24);
    flow->setGeometry(QRect(0, 0, 105, 100));
    EXPECT_EQ(chips[0]->geometry(), QRect(0, 0, 40, 24));
    EXPECT_EQ(chips[2]->geometry(), QRect(0, 32, 60, 24));
    EXPECT_EQ(flow->sizeHint(), QSize(106, 24));
}

} // namespace

namespace {

// A text wider than the line, as a note under a large desktop font: it takes the line's width and
// wraps there, and the lines may be as narrow as its longest word; a text that fits keeps its
// line.
TEST(FlowLayout, AWrappingTextWiderThanTheLineWrapsWithinIt) {
    QWidget host;
    auto* flow = new Flow(6, 8, &host);
    auto* note = new QLabel("Marshmallow is only for the Tavrin shape", &host);
    note->setWordWrap(true);
    flow->addWidget(note);
    const int whole = note->sizeHint().width();
    const int narrow = whole / 2;
    // The minimum must lie below half the text's width, or the layout would keep a window from
    // getting that narrow.
    EXPECT_LT(flow->minimumSize().width(), narrow);
    EXPECT_GT(flow->heightForWidth(narrow), flow->heightForWidth(whole));
    host.resize(narrow, flow->heightForWidth(narrow));
    flow->setGeometry(host.rect());
    EXPECT_LE(note->width(), narrow);
    // The label must be given the height its wrapped text needs, or the last lines would be cut
    // off.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    // With 40 to spare the text keeps its own width and is not stretched to the line.
    flow->setGeometry(QRect(0, 0, whole + 40, flow->heightForWidth(whole + 40)));
    EXPECT_EQ(note->width(), whole);
}

} // namespace

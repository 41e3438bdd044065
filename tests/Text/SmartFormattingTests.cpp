/*
 * Turns spoken list markers into real lists and sorts single words into kinds such as day, number
 * or name. formatLists is tested on whole dictations, with as many rows that must come back
 * unchanged as the ordinary uses of "number one" and "bullet" call for. wordKind is tested on one
 * word at a time, with its punctuation still on.
 */
#include "CaseNames.h"
#include "Text/SmartFormatting.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

namespace {

class ListTest : public testing::TestWithParam<TextCase> {};

// Words before the first marker become a heading with a colon, items get a capital and lose their
// closing comma or full stop, and text after the last item follows a blank line.
TEST_P(ListTest, BuildsListsFromSpokenMarkers) {
    EXPECT_EQ(formatLists(qs(GetParam().input)), qs(GetParam().expected));
}

// Numbers must start at one, go up in order and have text after each marker: "step 11 x step 12 y"
// and "number one number two milk" stay as said. Digits and spelt numbers may mix within one list.
// An article before the marker, as in "the bullet point", keeps the text as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListTest,
    testing::Values(
        TextCase{"Groceries, number one, milk, number two, eggs, number three, bread.",
                 "Groceries:\n1. Milk\n2. Eggs\n3. Bread"},
        TextCase{"Steps: number 1 open the app number 2 hold fn",
                 "Steps:\n1. Open the app\n2. Hold fn"},
        TextCase{"First, clone the repo. Second, run the build. Third, install it.",
                 "1. Clone the repo\n2. Run the build\n3. Install it"},
        TextCase{"To do, number one, laundry, number two, dishes. Thanks!",
                 "To do:\n1. Laundry\n2. Dishes\n\nThanks!"},
        TextCase{"Can you buy these? Item one eggs item two flour, and then we can bake the cake",
                 "Can you buy these?\n1. Eggs\n2. Flour\n\nAnd then we can bake the cake"},
        TextCase{"Shopping list. Item one eggs item two flour",
                 "Shopping list:\n1. Eggs\n2. Flour"},
        TextCase{"Bring bullet point snacks bullet point water", "Bring:\n- Snacks\n- Water"},
        TextCase{"Bring bullet point snacks and a bullet for the gun",
                 "Bring bullet point snacks and a bullet for the gun"},
        TextCase{"He was my number one fan.", "He was my number one fan."},
        TextCase{"Number two pencils and number one pens.",
                 "Number two pencils and number one pens."},
        TextCase{"number one number two milk", "number one number two milk"},
        TextCase{"Firstly, wash. Secondly, dry.", "1. Wash\n2. Dry"},
        TextCase{"step 11 x step 12 y", "step 11 x step 12 y"},
        TextCase{"Summarize this in three bullet points and keep it short.",
                 "Summarize this in three bullet points and keep it short."},
        TextCase{"We dodged a bullet there.", "We dodged a bullet there."},
        TextCase{"Groceries bullet point milk bullet point eggs", "Groceries:\n- Milk\n- Eggs"},
        TextCase{"Add the bullet point milk bullet point eggs",
                 "Add the bullet point milk bullet point eggs"},
        TextCase{"bullet one thing", "- One thing"},
        TextCase{"Groceries number one milk number two eggs. then we go",
                 "Groceries:\n1. Milk\n2. Eggs\n\nthen we go"},
        TextCase{"item 1 a item two b item 3 c item four d item 5 e item six f item 7 g item "
                 "eight h item 9 i item ten j item eleven k item 12 l",
                 "1. A\n2. B\n3. C\n4. D\n5. E\n6. F\n7. G\n8. H\n9. I\n10. J\n11. K\n12. L"}),
    NamedBy<&TextCase::input>());

// Capitals decide between words that have two meanings: "May" and "March" are names and not
// months, and "may" is nothing, while "January" is always a month when written so.
TEST(WordKind, ClassifiesSingleWords) {
    const std::pair<const char*, std::optional<WordKind>> cases[] = {
        {"Friday,", WordKind::day}, {"tomorrow", WordKind::day}, {"January", WordKind::month},
        {"May", WordKind::name},    {"may", std::nullopt},       {"March", WordKind::name},
        {"5pm", WordKind::number},  {"noon", WordKind::number},  {"five", WordKind::number},
        {"$4", WordKind::number},   {"Zephyr", WordKind::name},  {"\"Zephyr\"", WordKind::name},
        {"I", std::nullopt},        {"I'll", std::nullopt},      {"It's", WordKind::name},
        {"...", std::nullopt},      {"", std::nullopt},          {"\xC3\x89milie", WordKind::name}};
    for (const auto& [word, kind] : cases)
        EXPECT_EQ(wordKind(qs(word)), kind) << word;
}

} // namespace

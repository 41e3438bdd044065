/*
 * Checks two text rules by table: turning spoken markers such as "number one" or "bullet point"
 * into a written list, and sorting single words into kinds such as day, month, name or number. The
 * list cases include sentences that must come back unchanged, so loosening the marker rules shows
 * up here.
 */
#include "Text/SmartFormatting.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

namespace {

struct ListCase {
    const char* input;
    const char* expected;
};

// googletest finds this by its name and argument types and prints the input on failure; by default
// it would print the struct's raw bytes.
void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.input;
}

class ListTest : public testing::TestWithParam<ListCase> {};

TEST_P(ListTest, BuildsListsFromSpokenMarkers) {
    EXPECT_EQ(formatLists(qs(GetParam().input)), qs(GetParam().expected));
}

// The pairs show where the rules stop. Text before the first marker becomes a heading with a
// colon, unless it ends in a question mark, and what follows the last item becomes a paragraph of
// its own. A lone "number one fan", markers out of order, an item with nothing in it, or numbers
// that start at 11 leave the text alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListTest,
    testing::Values(
        ListCase{"Groceries, number one, milk, number two, eggs, number three, bread.",
                 "Groceries:\n1. Milk\n2. Eggs\n3. Bread"},
        ListCase{"Steps: number 1 open the app number 2 hold fn",
                 "Steps:\n1. Open the app\n2. Hold fn"},
        ListCase{"First, clone the repo. Second, run the build. Third, install it.",
                 "1. Clone the repo\n2. Run the build\n3. Install it"},
        ListCase{"To do, number one, laundry, number two, dishes. Thanks!",
                 "To do:\n1. Laundry\n2. Dishes\n\nThanks!"},
        ListCase{"Can you buy these? Item one eggs item two flour, and then we can bake the cake",
                 "Can you buy these?\n1. Eggs\n2. Flour\n\nAnd then we can bake the cake"},
        ListCase{"Shopping list. Item one eggs item two flour",
                 "Shopping list:\n1. Eggs\n2. Flour"},
        ListCase{"Bring bullet point snacks bullet point water", "Bring:\n- Snacks\n- Water"},
        ListCase{"Bring bullet point snacks and a bullet for the gun",
                 "Bring bullet point snacks and a bullet for the gun"},
        ListCase{"He was my number one fan.", "He was my number one fan."},
        ListCase{"Number two pencils and number one pens.",
                 "Number two pencils and number one pens."},
        ListCase{"number one number two milk", "number one number two milk"},
        ListCase{"Firstly, wash. Secondly, dry.", "1. Wash\n2. Dry"},
        ListCase{"step 11 x step 12 y", "step 11 x step 12 y"},
        ListCase{"Summarize this in three bullet points and keep it short.",
                 "Summarize this in three bullet points and keep it short."},
        ListCase{"We dodged a bullet there.", "We dodged a bullet there."},
        ListCase{"Groceries bullet point milk bullet point eggs", "Groceries:\n- Milk\n- Eggs"},
        ListCase{"Add the bullet point milk bullet point eggs",
                 "Add the bullet point milk bullet point eggs"},
        ListCase{"bullet one thing", "- One thing"}));

TEST(WordKind, ClassifiesSingleWords) {
    // Capitals matter for some words: "May" is a name and "may" nothing, while "tomorrow" is a day
    // in lower case. Quotes and a trailing comma do not change the kind. The last word starts with
    // É, written as its two UTF-8 bytes.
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

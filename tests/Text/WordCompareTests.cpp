/*
 * Checks how dictated text is reduced to comparable words and how spoken self-corrections are
 * found and removed. Expected lists are written as spaced strings, which words() splits.
 * wordList() gives plain lowercase words, comparable() goes further and folds numbers, slang and
 * fillers, and withoutTakenBack() drops what a later phrase replaces. The cue tests pass word
 * positions, so they depend on counting words from zero.
 */
#include "CaseNames.h"
#include "Text/WordCompare.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace Polisher;
using namespace Qt::StringLiterals;

namespace {

// Skips empty parts, so "" gives an empty list and not a list holding one empty word.
QStringList words(const char* spaced) {
    return QString::fromUtf8(spaced).split(u' ', Qt::SkipEmptyParts);
}

struct WordListCase {
    const char* text;
    const char* expected;
};

class WordListTest : public testing::TestWithParam<WordListCase> {};

TEST_P(WordListTest, SplitsIntoPlainWords) {
    EXPECT_EQ(wordList(QString::fromUtf8(GetParam().text)), words(GetParam().expected));
}

// Apostrophes, straight or curly, vanish inside a word, while other marks split it: "3.5" gives 3
// and 5. In the last rows a combining accent stays with its letter, an emoji is dropped, and a
// letter that needs two UTF-16 units is lowercased if it has a lowercase form.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordListTest,
    testing::Values(
        WordListCase{"", ""}, WordListCase{"?! -- ...", ""},
        WordListCase{"its it's it\xE2\x80\x99s", "its its its"},
        WordListCase{"Don't stop", "dont stop"}, WordListCase{"3.5", "3 5"},
        WordListCase{"Zebra violin harbor quartz mango.", "zebra violin harbor quartz mango"},
        WordListCase{"I'm done \xE2\x80\x94 git status.", "im done git status"},
        WordListCase{"caf\x65\xCC\x81 \xF0\x9F\x98\x80 na\xC3\xAFve", "cafe\xCC\x81 na\xC3\xAFve"},
        WordListCase{"\xF0\x90\x90\x80\xF0\x9D\x90\x81-x", "\xF0\x90\x90\xA8\xF0"
                                                           "\x9D\x90\x81 x"}),
    NamedBy<&WordListCase::text>());

struct ComparableCase {
    const char* left;
    const char* right; // a text, or the expected words when `rightIsWords`
    bool rightIsWords;
};

class ComparableTest : public testing::TestWithParam<ComparableCase> {};

TEST_P(ComparableTest, GivesTheSameWords) {
    const auto& c = GetParam();
    // With a text on the right both sides go through comparable(), so the row proves that they
    // agree but not which words come out. The rows with `rightIsWords` pin the words.
    const auto expected = c.rightIsWords ? words(c.right) : comparable(QString::fromUtf8(c.right));
    EXPECT_EQ(comparable(QString::fromUtf8(c.left)), expected);
}

// A number becomes a single "#" however it was said: "twenty five dollars" and "$25" match, and so
// do seven spoken digits and 555-1234. Spoken list markers such as "number one" are dropped
// instead.
const ComparableCase comparableCases[] = {
    {"i'll send you the follow-up e-mail", "I'll send you the follow-up email.", false},
    {"i'll send you the follow-up e-mail", "i will send you the follow up email", true},
    {"it costs twenty five dollars", "it costs #", true},
    {"it costs twenty five dollars", "It costs $25.", false},
    {"call me at five five five one two three four", "Call me at 555-1234.", false},
    {"call me at five five five one two three four", "call me at #", true},
    {"number one buy milk number two call mom", "buy milk call mom", true},
    {"number one buy milk number two call mom", "1. Buy milk\n2. Call mom", false},
    {"no wait, the other one", "actually the other #", true},
    {"the a p i key", "the api key", true},
    {"a dog", "a dog", true},
    {"getUserName", "get user name", false},
    {"that's the U.S. way", "that is the us way", true},
    {"open license.txt", "open license dot txt", false},
    {"meet at 9am", "meet at # am", true},
    {"one hundred and five", "#", true},
    {"two o one", "#", true},
    {"I'm gonna go, you know", "i am going to go", true},
    {"the 21st of may and twentyfirst", "the # of may and #", true},
    {"mail me @ home at 5 o'clock", "mail me at home at #", true},
    {"", "", true},
};

// Some rows share the same left text, and gtest needs distinct names within a suite, so `left`
// alone cannot name a case.
INSTANTIATE_TEST_SUITE_P(Cases, ComparableTest, testing::ValuesIn(comparableCases),
                         namedIn(comparableCases, &ComparableCase::left));

// The second argument is the position of the "no". A "no" counts when something stands before it
// and a replacement follows, as in "at # no #", so the first and last word of a list fail.
TEST(CorrectionNo, TellsACorrectingNoFromAPlainOne) {
    EXPECT_FALSE(isCorrectionNo(words("there is no meeting"), 2));
    EXPECT_TRUE(isCorrectionNo(words("send it to the team no the client"), 5));
    EXPECT_TRUE(isCorrectionNo(words("at # no #"), 2));
    EXPECT_TRUE(isCorrectionNo(words("five wait no six"), 2));
    EXPECT_TRUE(isCorrectionNo(words("five no actually six"), 1));
    EXPECT_FALSE(isCorrectionNo(words("no wait"), 0));
    EXPECT_FALSE(isCorrectionNo(words("wait no"), 1));
    EXPECT_FALSE(isCorrectionNo(words("the team no"), 5)); // outside the list
}

TEST(CorrectionCues, IgnoreCuesThatOnlyFillersFollow) {
    EXPECT_TRUE(correctionCueIndices(words("that is right actually um")).empty());
    // A cue of two words is reported at its second word: "make that" stands at 4 and 5 and gives
    // 5.
    EXPECT_EQ(correctionCueIndices(words("at # wait # make that # nope #")),
              (std::vector<qsizetype>{2, 5, 7}));
}

struct TakenBackCase {
    const char* words;
    const char* expected;
};

class TakenBackTest : public testing::TestWithParam<TakenBackCase> {};

TEST_P(TakenBackTest, KeepsWhatWasMeant) {
    EXPECT_EQ(withoutTakenBack(words(GetParam().words)), words(GetParam().expected));
}

// The replacement may be longer than what it replaces: "three four five" takes the place of "one
// two". A cue with nothing before or after it leaves the list as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakenBackTest,
    testing::Values(TakenBackCase{"meet at four actually five", "meet at five"},
                    TakenBackCase{"buy milk and eggs", "buy milk and eggs"},
                    TakenBackCase{"no it is fine", "no it is fine"},
                    TakenBackCase{"it is fine no", "it is fine no"},
                    TakenBackCase{"one two wait three four five", "three four five"},
                    TakenBackCase{"meet at # actually um #", "meet at um #"}),
    NamedBy<&TakenBackCase::words>());

TEST(TakenBack, UsesTheComparableWordsOfASpokenCorrection) {
    EXPECT_EQ(withoutTakenBack(comparable(u"meet at the cafe make that the library"_s)),
              words("meet at the library"));
}

TEST(StartsCorrection, RecognisesOpeningWords) {
    EXPECT_FALSE(startsCorrection({}));
    EXPECT_TRUE(startsCorrection(words("sorry the other one")));
    EXPECT_TRUE(startsCorrection(words("i mean tuesday")));
    EXPECT_TRUE(startsCorrection(words("make that six")));
    EXPECT_FALSE(startsCorrection(words("i think so")));
    EXPECT_FALSE(startsCorrection(words("make it six")));
}

// These counts change with the tables, so adding or removing an entry means updating the number
// here.
TEST(WordTables, HaveTheirFixedSizes) {
    EXPECT_EQ(fillers().size(), 19);
    EXPECT_EQ(fillerPhrases().size(), 7);
    EXPECT_EQ(numberWords().size(), 40);
    EXPECT_EQ(correctionStarts().size(), 8);
    EXPECT_EQ(slang().value(u"kinda"_s), (QStringList{u"kind"_s, u"of"_s}));
}

} // namespace

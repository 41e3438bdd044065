/*
 * Checks how a writing style shapes finished text and how that text is fitted to what stands
 * before the caret. The style functions set capitals and closing marks, looksLikeQuestion() tells
 * a question from a statement, and continuesSentence() judges the text already typed.
 * fitToCursor() brings these concerns together: given an InsertionContext, it decides on a leading
 * space and on the case of the first word.
 */
#include "CaseNames.h"
#include "Text/WritingStyles.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

namespace {

class FormalTest : public testing::TestWithParam<TextCase> {};

TEST_P(FormalTest, CapitalisesAndCloses) {
    EXPECT_EQ(formal(qs(GetParam().input)), qs(GetParam().expected));
}

// Lines are closed one by one: a comma before a line break becomes a period, except after a
// greeting such as "Hi there,", and list lines get no mark. A period followed by a space starts a
// new sentence even in "i.e. this". The split literals keep the letter e out of the hex escape
// before it, and a sharp s grows to "SS" when capitalised.
const TextCase formalCases[] = {
    {"see you tomorrow", "See you tomorrow."},
    {"i think i'm done", "I think I'm done."},
    {"hey can you send it", "Hey can you send it?"},
    {"whatever works for me", "Whatever works for me."},
    {"so, can we go.", "So, can we go?"},
    {"i.e. this", "I.e. This."},
    {"Thanks for all the notes,\nsee you", "Thanks for all the notes.\nSee you."},
    {"Hi there,\nsee you", "Hi there,\nSee you."},
    {"1. Milk\n- Eggs", "1. Milk\n- Eggs"},
    {"Wait...", "Wait..."},
    {"Done!", "Done!"},
    {"first line\n\n  second line  ", "First line.\n\nSecond line."},
    {"he said \"go\"", "He said \"go\""},
    {"ok. what now", "Ok. What now?"},
    {"ok.\vwhat now", "Ok.\vWhat now."},
    {"\xC3\xA9t\xC3\xA9 is over. \xC3\xA0 bient\xC3\xB4t",
     "\xC3\x89t\xC3\xA9 is over. \xC3\x80 bient\xC3\xB4t."},
    {"stra\xC3\x9F"
     "e. \xC3\x9F"
     "ig",
     "Stra\xC3\x9F"
     "e. SSig."},
    {"", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormalTest, testing::ValuesIn(formalCases),
                         namedIn(formalCases, &TextCase::input));

// The period is dropped at the end of each line, but a space after it, as in "Two. ", keeps it.
TEST(Casual, DropsOnlyASingleFinalPeriod) {
    EXPECT_EQ(casual(u"See you tomorrow."_s), u"See you tomorrow"_s);
    EXPECT_EQ(casual(u"Are you free?"_s), u"Are you free?"_s);
    EXPECT_EQ(casual(u"Wait..."_s), u"Wait..."_s);
    EXPECT_EQ(casual(u"One.\nTwo. "_s), u"One\nTwo. "_s);
}

TEST(LowercaseSentenceStarts, KeepsNamesAcronymsAndVocabulary) {
    // A single word of a longer term is enough to protect it, so "Kestrel" keeps its capital. The
    // empty entry must match nothing, or "Run" would keep its own.
    const std::vector<VocabEntry> vocabulary{vocab("Kestrel Cloud"), vocab("")};
    EXPECT_EQ(lowercaseSentenceStarts(u"Run the build. OK then"_s, vocabulary),
              u"run the build. OK then"_s);
    EXPECT_EQ(lowercaseSentenceStarts(u"I'll do it"_s, vocabulary), u"I'll do it"_s);
    EXPECT_EQ(lowercaseSentenceStarts(u"Kestrel is down. Later"_s, vocabulary),
              u"Kestrel is down. later"_s);
    EXPECT_EQ(lowercaseSentenceStarts(u"Hey.\n  There"_s, {}), u"hey.\n  there"_s);
}

// The order of the openers matters: "so, hey," gives way to "can you", while "hey, so," does not.
TEST(LooksLikeQuestion, StripsLeadInsInTableOrder) {
    EXPECT_TRUE(looksLikeQuestion(u"so, hey, can you"_s));
    EXPECT_FALSE(looksLikeQuestion(u"hey, so, can you"_s));
    EXPECT_TRUE(looksLikeQuestion(u"What"_s));
    EXPECT_TRUE(looksLikeQuestion(u"what's up"_s));
    EXPECT_FALSE(looksLikeQuestion(u"whatever works"_s));
    EXPECT_FALSE(looksLikeQuestion(u""_s));
}

TEST(ContinuesSentence, ReadsTheTextBeforeTheCaret) {
    // Closing quotes and brackets are looked through to the mark before them, so "done.)" ends a
    // sentence. The abbreviation must be the whole word: "e.g. " continues, "ie.g. " does not.
    // Eight spaces continue but two do not.
    const std::pair<const char*, bool> cases[] = {
        {"done. ", false}, {"the end ", true},     {"done.)", false},     {"really? ", false},
        {"the end", true}, {"e.g. ", true},        {"done.\n", false},    {"        ", true},
        {"  ", false},     {"said \"hi\" ", true}, {"\"done.\" ", false}, {"waited - ", true},
        {"ie.g. ", false}, {"\"", true},           {"", false},           {"Wow! ", false}};
    for (const auto& [recent, expected] : cases)
        EXPECT_EQ(continuesSentence(qs(recent)), expected) << recent;
}

TEST(FitToCursor, SpacesAndCasesByWhatPrecedesTheCaret) {
    const auto previous = [](const char* character) {
        InsertionContext context;
        context.known = true;
        context.previousCharacter = qs(character);
        return context;
    };
    const QString text = u"Then we go."_s;
    // Hides the function formal() inside this test, where the name means the style.
    const auto formal = WritingStyle::formal;
    EXPECT_EQ(fitToCursor(text, previous("e"), formal, {}), u" then we go."_s);
    EXPECT_EQ(fitToCursor(text, previous(","), formal, {}), u" then we go."_s);
    EXPECT_EQ(fitToCursor(text, previous("."), formal, {}), u" Then we go."_s);
    EXPECT_EQ(fitToCursor(text, previous("\n"), formal, {}), u"Then we go."_s);
    EXPECT_EQ(fitToCursor(text, previous("("), formal, {}), u"Then we go."_s);
    EXPECT_EQ(fitToCursor(u", and more"_s, previous("e"), formal, {}), u", and more"_s);
    EXPECT_EQ(fitToCursor(text, previous("e"), WritingStyle::verbatim, {}), u" Then we go."_s);
    EXPECT_EQ(fitToCursor(text, previous("\xF0\x9F\x98\x80"), formal, {}), u" Then we go."_s);
}

TEST(FitToCursor, KeepsWordsThatAreAlwaysCapitalised) {
    InsertionContext context = back(u"word"_s);
    const std::vector<VocabEntry> vocabulary{vocab("Kestrel Cloud")};
    for (const char* kept : {"I see.", "I'm in.", "XML-style it is.", "Kestrel is down."})
        EXPECT_EQ(fitToCursor(qs(kept), context, WritingStyle::formal, vocabulary),
                  u" "_s + qs(kept));
    // The rule for "I" goes by the whole word, so "Ice" is lowercased.
    EXPECT_EQ(fitToCursor(u"Ice cream."_s, context, WritingStyle::formal, vocabulary),
              u" ice cream."_s);
}

// Typed by the user where nothing can be read: the dictation starts after a space, and keeps the
// case its style gave it, since nothing tells whether a sentence ended there.
TEST(FitToCursor, AfterUnreadTypingOnlyASpaceIsPut) {
    InsertionContext typed;
    typed.followsUnreadText = true;
    // A space is put before a word, but not before punctuation, existing white space or an empty
    // text.
    const std::pair<const char*, const char*> cases[] = {
        {"Then we go.", " Then we go."}, {"then we go", " then we go"},
        {", and more", ", and more"},    {" spaced", " spaced"},
        {"\nnext line", "\nnext line"},  {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(fitToCursor(qs(text), typed, WritingStyle::formal, {}), qs(expected)) << text;
    EXPECT_EQ(fitToCursor(u"Then."_s, typed, WritingStyle::verbatim, {}), u" Then."_s);
}

TEST(FitToCursor, UnreadFieldOrStartOfFieldIsLeftAlone) {
    InsertionContext unread;
    // `known` is not set here, so the character must be ignored and no space is put.
    unread.previousCharacter = u"e"_s;
    EXPECT_EQ(fitToCursor(u"Then."_s, unread, WritingStyle::formal, {}), u"Then."_s);
    InsertionContext start;
    start.known = true;
    EXPECT_EQ(fitToCursor(u"Then."_s, start, WritingStyle::formal, {}), u"Then."_s);
    // Empty text stays empty, even where a word would get a space.
    EXPECT_EQ(fitToCursor(u""_s, back(u"x"_s), WritingStyle::formal, {}), u""_s);
}

} // namespace

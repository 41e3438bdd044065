/*
 * Checks three clean-up steps one at a time, each called directly on a transcript: carrying out
 * spoken commands, removing hesitation sounds and collapsing repeated words. The tables pair an
 * input with the exact text expected, so blanks and line breaks count as much as words. Since no
 * other stage runs, a result may be left with a lower-case start.
 */
#include "CaseNames.h"
#include "Text/VoiceCommands.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

namespace {

class VoiceCommandTest : public testing::TestWithParam<TextCase> {};

TEST_P(VoiceCommandTest, CarriesOutTheCommand) {
    EXPECT_EQ(applyVoiceCommands(qs(GetParam().input)), qs(GetParam().expected));
}

// "Scratch that" takes back the finished sentence before it, or the unfinished piece since the
// last sentence end or line break. Repeats reach further back: in "One. Two scratch that scratch
// that three" the first removes Two and the second One. With nothing before it on its own line, as
// in "Done.\n  scratch that", it reaches over the break. A full stop or comma spoken after a
// command goes with the command.
const TextCase commandCases[] = {
    {"Meet at five. Actually meet at six. Scratch that. Meet at seven.",
     "Meet at five. Meet at seven."},
    {"Buy milk scratch that buy bread", "buy bread"},
    {"scratch that", ""},
    {"First! Second! scratch that", "First!"},
    {"Hello, scratch that", ""},
    {"One. Two scratch that scratch that three", "three"},
    {"Line one\nline two scratch that", "Line one\n"},
    {"Done.\n  scratch that", ""},
    {"First one. Second one scratch that\nscratch that third", "third"},
    {"We scratched that itch", "We scratched that itch"},
    {"Dear team, new paragraph thanks for coming", "Dear team,\n\nthanks for coming"},
    {"one new line two", "one\ntwo"},
    {"First part. New paragraph. Second part.", "First part.\n\nSecond part."},
    {"a \t new line,\n\n  b", "a\nb"},
    {"a newline b", "a newline b"},
    {"  new line  ", "\n"},
    // A vertical tab or U+0085 is white space to the commands as to "\s".
    {"one new line\vtwo", "one\ntwo"},
    {"Done.\xC2\x85scratch that", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, VoiceCommandTest, testing::ValuesIn(commandCases),
                         namedIn(commandCases, &TextCase::input));

class FillerTest : public testing::TestWithParam<TextCase> {};

TEST_P(FillerTest, RemovesHesitationsAndTidies) {
    EXPECT_EQ(removeFillers(qs(GetParam().input)), qs(GetParam().expected));
}

// A hesitation takes its own comma along, so "think, uh, we" keeps one comma. White space before
// punctuation goes, even a line break ("first\n  , um second"), whereas a break between words
// stays and loses just the blanks after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillerTest,
    testing::Values(TextCase{"Um, so I think, uh, we should go.", "so I think, we should go."},
                    TextCase{"umbrella and hummus", "umbrella and hummus"},
                    TextCase{"ERM, ok", "ok"}, TextCase{"Ummm well uhhh hmmm yes", "well yes"},
                    TextCase{"I er think", "I think"}, TextCase{"she errs", "she errs"},
                    TextCase{"yes , um, no", "yes, no"},
                    TextCase{"first\n  , um second", "first, second"},
                    TextCase{"one\n \t two", "one\ntwo"}, TextCase{"wait ... ok", "wait... ok"},
                    TextCase{"um", ""}),
    NamedBy<&TextCase::input>());

class StutterTest : public testing::TestWithParam<TextCase> {};

TEST_P(StutterTest, CollapsesOnlyStutters) {
    EXPECT_EQ(removeStutters(qs(GetParam().input)), qs(GetParam().expected));
}

// Words that may rightly be doubled, such as "had", "her" or "in", are left alone. So is a pair
// that differs in case in mid-sentence: "The the end" shrinks, "we saw The the film" does not. A
// long run need not end as one word: five "a" give one, nine give two.
INSTANTIATE_TEST_SUITE_P(
    Cases, StutterTest,
    testing::Values(
        TextCase{"the the cat", "the cat"}, TextCase{"I I think", "I think"},
        TextCase{"The the end", "The end"}, TextCase{"we saw The the film", "we saw The the film"},
        TextCase{"had had", "had had"}, TextCase{"that that", "that that"},
        TextCase{"a a a a a", "a"}, TextCase{"a a a a a a a a a", "a a"},
        TextCase{"it's it's fine", "it's fine"},
        TextCase{"it\xE2\x80\x99s it\xE2\x80\x99s fine", "it\xE2\x80\x99s it\xE2\x80\x99s fine"},
        TextCase{"I got an A a week ago.", "I got an A a week ago."},
        TextCase{"a rough timeline of of how to do it", "a rough timeline of how to do it"},
        TextCase{"The the garden plan", "The garden plan"},
        TextCase{"I had had enough, bye bye", "I had had enough, bye bye"},
        TextCase{"What it is. Is it done?", "What it is. Is it done?"},
        TextCase{"the the the end", "the end"}, TextCase{"Done. The the end", "Done. The end"},
        TextCase{"Will will send it", "Will will send it"},
        TextCase{"I gave her her keys", "I gave her her keys"},
        TextCase{"Come in in five minutes", "Come in in five minutes"},
        TextCase{"What you do do matters", "What you do do matters"},
        TextCase{"We flew to Bora Bora", "We flew to Bora Bora"},
        TextCase{"call five five five one two one two", "call five five five one two one two"},
        TextCase{"What it was was a mess", "What it was was a mess"}),
    NamedBy<&TextCase::input>());

} // namespace

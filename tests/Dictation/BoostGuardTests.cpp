/*
 * Checks when a heard phrase may be replaced by a boosted term. Close spellings pass, as do
 * phrases with a long enough unknown word, while everyday words are protected from unrelated
 * terms.
 */
#include "Dictation/BoostGuard.h"
#include "SimSpelling.h"

#include <gtest/gtest.h>

namespace {

class BoostGuardTest : public SimSpelling {};

TEST_F(BoostGuardTest, TheBoostGuardRefusesToTurnEverydayWordsIntoStrangers) {
    // With both words known, "ember grove" has to pass on its letters: joined and lower-cased they
    // equal "EmberGrove". "tests" differs from "Tesla" in two of five letters, giving 0.6, and is
    // refused.
    spelling->knownWords.insert("tests");
    spelling->knownWords.insert("ember");
    spelling->knownWords.insert("grove");
    struct Case {
        const char* heard;
        const char* replacement;
        bool allowed;
    };
    const Case cases[] = {
        {"Hello", "ollama", false},      {"hello", "Ghostty", false},
        {"tests", "Tesla", false},       {"ember grove", "EmberGrove", true},
        {"parakeet", "Parakeet", true},  {"Quorrin", "Quorin", true},
        {"Brevelle", "Brivelle", true},  {"", "anything", true},
        {"...", "anything", true},       {"hello xq", "Ghostty", false},
        {"hello qzxv", "Ghostty", true}, {"its", "Ghostty", false},
        {"hello", "hallo", true},       // 1 - 1/5 = 0.8
        {"hello", "hxllx", false},      // 1 - 2/5 = 0.6
        {"the team", "theteam7", true}, // digits are no letters
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoostGuard::allows(c.heard, c.replacement), c.allowed)
            << c.heard << " -> " << c.replacement;
}

} // namespace

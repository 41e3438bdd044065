/*
 * Checks the replacement of spoken or misspelt words by the user's own spellings. Text goes
 * through applyVocabulary with a list of entries, where a spoken form, a split word or a near miss
 * can be replaced, and the order of the list settles a tie between near misses. The fixture's
 * spelling object plays the spell checker and can veto a near miss by knowing the word.
 * keepVocabularyCase is tested apart, as the step that takes back a capital put on an entry.
 */
#include "CaseNames.h"
#include "Text/Vocabulary.h"
#include "TextTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

namespace {

class ApplyVocabularyTest : public TextStageTest, public testing::WithParamInterface<TextCase> {
protected:
    // The table's rows share this one list, so entries compete: "quick sort" has to become
    // QuickSort, not "Quick sort", although Quick is an entry too. The entry with no written text
    // and the one whose spoken forms are bare dashes must change nothing, so "nothing here" and "a
    // - b" come back as they were.
    static std::vector<VocabEntry> entries() {
        return {vocab("Kestrel", "kes trel"),
                vocab("QuickSort", "quick sort"),
                vocab("Quick", "quick"),
                vocab("AI", "ai"),
                vocab("Brightwave"),
                vocab("Stackr"),
                vocab("DevOps"),
                vocab("nVue"),
                vocab("iFolio"),
                vocab("", "nothing here"),
                vocab("Kubernetes Engine"),
                vocab("node.js", "node js"),
                vocab("C++", "see plus plus"),
                vocab("oops", " - , -"),
                vocab("Terraform"),
                vocab("tina@example.com")};
    }
};

TEST_P(ApplyVocabularyTest, UsesTheUsersWords) {
    EXPECT_EQ(applyVocabulary(qs(GetParam().input), entries()), qs(GetParam().expected));
}

// Spoken forms match across a hyphen or a comma ("Kes, Trel" gives Kestrel), but a written word
// split in two is joined over a blank and not over a comma: "dev ops" gives DevOps, "dev, ops"
// stays. The near miss "brightwav" lacks one letter and is mended; "frightwave" is also one letter
// off, but in its first, and stays, as does "nveu", which has two letters swapped.
const TextCase vocabularyCases[] = {
    {"the kes trel model", "the Kestrel model"},
    {"the Kes-trel model", "the Kestrel model"},
    {"the kestrel model", "the Kestrel model"},
    {"the Kes, Trel model", "the Kestrel model"},
    {"use quick sort here", "use QuickSort here"},
    {"quick test", "Quick test"},
    {"said aim ai", "said aim AI"},
    {"deploy to brightwav", "deploy to Brightwave"},
    {"deploy to frightwave", "deploy to frightwave"},
    {"stakr and stack", "Stackr and stack"},
    {"ask dev ops.", "ask DevOps."},
    {"ask dev, ops", "ask dev, ops"},
    {"(dev ops)", "(DevOps)"},
    {"nvue or nveu", "nVue or nveu"},
    {"IFOLIO", "iFolio"},
    {"run Kubernetes Engine now", "run Kubernetes Engine now"},
    {"run kubernetes engin now", "run Kubernetes Engine now"},
    {"brightwave is down", "Brightwave is down"},
    {"switch to terraform", "switch to Terraform"},
    {"switch to terra form", "switch to Terraform"},
    {"mail it to tina@example.com", "mail it to tina@example.com"},
    {"Brightwave is down", "Brightwave is down"},
    {"install node js", "install node.js"},
    {"write see plus plus", "write C++"},
    {"a - b", "a - b"},
    {"\n  kes trel\n", "\n  Kestrel\n"},
    {"", ""},
    {"nothing here", "nothing here"},
    {"deploy to brightwav\vnow", "deploy to Brightwave\vnow"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ApplyVocabularyTest, testing::ValuesIn(vocabularyCases),
                         namedIn(vocabularyCases, &TextCase::input));

class VocabularyTest : public TextStageTest {};

TEST_F(VocabularyTest, TheSpellCheckerIsAskedOnlyAboutNearMisses) {
    const std::vector<VocabEntry> entries{vocab("Brightwave")};
    spelling->checks = 0;
    applyVocabulary(u"the quick brown fox jumps over the lazy dog"_s, entries);
    EXPECT_EQ(spelling->checks, 0);
    // Once the checker knows "brightwav" as a word, the near miss is left alone. The count of one
    // shows that "deploy" and "to" were not looked up.
    spelling->knownWords.insert(u"brightwav"_s);
    EXPECT_EQ(applyVocabulary(u"deploy to brightwav"_s, entries), u"deploy to brightwav"_s);
    EXPECT_EQ(spelling->checks, 1);
}

// An entry one letter away from another must not take the other's place where the text
// already spells the other (in any case), whichever of the two comes first in the list; a near
// miss of both still goes to the first.
TEST_F(VocabularyTest, AWordSpellingAnEntryIsNeverSwappedForANeighbour) {
    const std::vector<VocabEntry> forward{vocab("Zorkaian"), vocab("Zorkbian"),
                                          vocab("Kestrel Cloud"), vocab("Kestrel Clouds")};
    const std::vector<VocabEntry> backward(forward.rbegin(), forward.rend());
    struct Case {
        // Held by reference, so forward and backward have to outlive the cases.
        const std::vector<VocabEntry>& entries;
        const char* input;
        const char* expected;
    };
    // "Zorkcian" is one letter from both entries, so it becomes Zorkaian with the forward list and
    // Zorkbian with the backward one. The Kestrel Cloud rows hold entries of two words to the same
    // rule.
    const std::vector<Case> cases{
        {forward, "I like Zorkbian and Zorkaian", "I like Zorkbian and Zorkaian"},
        {backward, "I like Zorkbian and Zorkaian", "I like Zorkbian and Zorkaian"},
        {forward, "Zorkaian, Zorkbian.", "Zorkaian, Zorkbian."},
        {backward, "Zorkaian, Zorkbian.", "Zorkaian, Zorkbian."},
        {forward, "on Kestrel Cloud and Kestrel Clouds", "on Kestrel Cloud and Kestrel Clouds"},
        {backward, "on Kestrel Cloud and Kestrel Clouds", "on Kestrel Cloud and Kestrel Clouds"},
        {forward, "I like Zorkcian", "I like Zorkaian"},
        {backward, "I like Zorkcian", "I like Zorkbian"},
        {forward, "I like zorkbian", "I like Zorkbian"},
        {backward, "I like zorkaian", "I like Zorkaian"}};
    for (const auto& [entries, input, expected] : cases)
        EXPECT_EQ(applyVocabulary(qs(input), entries), qs(expected))
            << input << " / first entry " << entries[0].written.toStdString();
}

TEST_F(VocabularyTest, KeepVocabularyCaseUndoesASentenceCapital) {
    const std::vector<VocabEntry> entries{vocab("iFolio"), vocab("eBay store"), vocab("123"),
                                          vocab("Zed")};
    // A word is put back when a raised first letter is its one difference from the entry: IFOLIO
    // differs in more letters, and IFolios runs on past the entry.
    EXPECT_EQ(keepVocabularyCase(u"IFolio is fine. IFOLIO and IFolios stay"_s, entries),
              u"iFolio is fine. IFOLIO and IFolios stay"_s);
    // An underscore counts as part of a word, so no match starts inside my_EBay and its capital
    // stays.
    EXPECT_EQ(keepVocabularyCase(u"EBay store, my_EBay store"_s, entries),
              u"eBay store, my_EBay store"_s);
}

// The edits themselves are counted by editDistance (EditDistanceTests.cpp).
TEST(NearMissForm, KeepsLowerCaseLettersAndDigits) {
    // The hyphen, blank, dot and exclamation mark fall away, so spellings that differ just in
    // these compare equal.
    EXPECT_EQ(normalize(u"Kes-Trel 2.0!"_s), u"kestrel20"_s);
}

} // namespace

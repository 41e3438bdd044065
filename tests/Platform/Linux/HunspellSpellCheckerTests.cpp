/*
 * Checks spelling through Hunspell, with the system's English dictionary and with a folder that
 * holds none.
 */
#include "Platform/Linux/HunspellSpellChecker.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(HunspellSpellChecker, ChecksEnglishWithTheSystemDictionary) {
    Platform::Linux::HunspellSpellChecker checker;
    // The dictionary belongs to the machine, so its absence skips the test instead of failing it.
    if (!checker.hasDictionary(u"en"_s))
        GTEST_SKIP() << "no en_US hunspell dictionary installed";
    const auto misspelt = [&](const QString& text) {
        return checker.checkSpelling(text, 0, u"en"_s, false, 0).location !=
               Platform::SpellChecker::notFound;
    };
    EXPECT_FALSE(misspelt(u"stack"_s));
    EXPECT_FALSE(misspelt(u"theses were long"_s));
    EXPECT_FALSE(misspelt(u"don\u2019t stop, it's 2024"_s));
    EXPECT_TRUE(misspelt(u"stakr"_s));
    EXPECT_TRUE(misspelt(u"brightwav"_s));
    // The location counts from the start of the text: "a" and the blank come before the word,
    // hence 2.
    EXPECT_EQ(checker.checkSpelling(u"a parakeat here"_s, 0, u"en"_s, false, 0).location, 2);
}

TEST(HunspellSpellChecker, ALanguageWithoutADictionaryFindsNothing) {
    // Without a dictionary even a nonsense word is not reported, so notFound alone does not mean
    // well spelt.
    Platform::Linux::HunspellSpellChecker checker(u"/nonexistent"_s);
    EXPECT_FALSE(checker.hasDictionary(u"en"_s));
    EXPECT_EQ(checker.checkSpelling(u"zzqx"_s, 0, u"en"_s, false, 0).location,
              Platform::SpellChecker::notFound);
}

} // namespace

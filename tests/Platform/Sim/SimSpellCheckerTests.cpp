/*
 * Checks that the simulated spell checker gives the place and length of the first unknown word
 * from a start offset on, and wraps to the beginning only when told to.
 */
#include "Platform/Sim/SimSpellChecker.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SimSpellChecker, FindsTheFirstUnknownWord) {
    Platform::Sim::SimSpellChecker checker;
    EXPECT_EQ(checker.checkSpelling(u"the stack"_s, 0, u"en"_s, false, 0).location,
              Platform::SpellChecker::notFound);
    // "the " fills offsets 0 to 3, so "stakr" starts at 4; its length of 5 leaves out the comma.
    const auto found = checker.checkSpelling(u"the stakr, 42 stack"_s, 0, u"en"_s, false, 0);
    EXPECT_EQ(found.location, 4);
    EXPECT_EQ(found.length, 5);
    EXPECT_EQ(checker.checkSpelling(u"zzz the"_s, 3, u"en"_s, false, 0).location,
              Platform::SpellChecker::notFound);
    EXPECT_EQ(checker.checkSpelling(u"zzz the"_s, 3, u"en"_s, true, 0).location, 0);
}

} // namespace

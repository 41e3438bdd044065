/*
 * Turns spoken casing commands into identifiers and checks that they survive the round trip
 * through placeholders. applyCodeCasing rewrites the text and puts each identifier it makes into
 * the ProtectedSpans it is given; restoreProtected then needs that same object to put them back.
 * The table compares the text after both calls, and the last test looks at the placeholders in
 * between.
 */
#include "CaseNames.h"
#include "Text/CodeCasing.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

namespace {

struct CasingCase {
    const char* input;
    bool codeContext;
    const char* expected;
};

void PrintTo(const CasingCase& c, std::ostream* out) {
    *out << c.input;
}

class CodeCasingTest : public testing::TestWithParam<CasingCase> {};

// The same spans object must go through both calls, because the text alone holds just
// placeholders.
TEST_P(CodeCasingTest, MakesIdentifiersAndProtectsThem) {
    ProtectedSpans spans;
    const QString withPlaceholders =
        applyCodeCasing(qs(GetParam().input), GetParam().codeContext, spans);
    EXPECT_EQ(restoreProtected(withPlaceholders, spans), qs(GetParam().expected));
}

// A command takes at most four words ("one two three four five" leaves "five" outside) and ends
// sooner at a comma or at words such as "should" and "and". Spoken "dot" and "underscore" join
// words in a code context but stay as said elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeCasingTest,
    testing::Values(
        CasingCase{"rename it to camel case user profile data please", false,
                   "rename it to userProfileData please"},
        CasingCase{"snake case max retries should be five", false, "max_retries should be five"},
        CasingCase{"make a pascal case app state with constant case api key", false,
                   "make a AppState with API_KEY"},
        CasingCase{"Camel Case: user name, please", false, "userName, please"},
        CasingCase{"camel case one two three four five", false, "oneTwoThreeFour five"},
        CasingCase{"snake case version 2", false, "version_2"},
        CasingCase{"camel case don't stop", false, "dontStop"},
        CasingCase{"kebab case the end", false, "the-end"},
        CasingCase{"camel case user and more", false, "user and more"},
        CasingCase{"screaming snake case max size", false, "MAX_SIZE"},
        CasingCase{"camel case", false, "camel case"},
        CasingCase{"open index dot ts and config dot json", true, "open index.ts and config.json"},
        CasingCase{"a dot b dot c", true, "a.b.c"},
        CasingCase{"run sync underscore worker", true, "run sync_worker"},
        CasingCase{"the dot com bubble", false, "the dot com bubble"},
        CasingCase{"max underscore retries", false, "max underscore retries"},
        CasingCase{"camel case file name, dot ts", true, "fileName, dot ts"}),
    NamedBy<&CasingCase::input>());

// A placeholder is U+E000, the identifier's index in spans, then U+E001, so "a_b" at index 0 is
// written with "0" and "cD" with "1".
TEST(CodeCasing, IdentifiersBecomeNumberedPlaceholders) {
    ProtectedSpans spans;
    const QString text = applyCodeCasing(u"use snake case a b or camel case c d"_s, false, spans);
    EXPECT_EQ(spans, (QStringList{u"a_b"_s, u"cD"_s}));
    EXPECT_EQ(text, u"use "_s + QChar(0xE000) + u"0"_s + QChar(0xE001) + u" or "_s + QChar(0xE000) +
                        u"1"_s + QChar(0xE001));
}

} // namespace

/*
 * Checks the regular expression wrapper at its edges: escaping of literals, patterns that do not
 * compile, searches from an offset and groups that matched nothing.
 */
#include "QtPrinters.h"
#include "Runtime/Regex.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Regex, EscapedLiteralMatchesOnlyItself) {
    const QString literal = u"a.b*c+(d)[e]{f}^$|\\?/\"'#-~ g_h"_s;
    const Regex exact(u"^"_s + Regex::escaped(literal) + u"$"_s);
    ASSERT_TRUE(exact.isValid());
    EXPECT_TRUE(exact.contains(literal));
    // Only the "." differs; left unescaped it would match the "X" too.
    EXPECT_FALSE(exact.contains(u"aXb*c+(d)[e]{f}^$|\\?/\"'#-~ g_h"_s));
}

TEST(Regex, InvalidPatternMatchesNothingAndChangesNothing) {
    const Regex broken(u"(unclosed"_s);
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.match(u"(unclosed"_s));
    EXPECT_EQ(broken.replaced(u"(unclosed"_s, u"x"_s), u"(unclosed"_s);
}

TEST(Regex, SearchFromAPositionStillSeesWhatIsBefore) {
    const Regex afterDigit(u"(?<=\\d)x"_s);
    // Offset 2 is the second "x". The lookbehind needs the "1" at offset 1, which a search in a
    // cut-off copy of the text would lose.
    const auto found = afterDigit.match(u"x1x"_s, 2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->start, 2);
    // The text has three characters, so 4 lies past its end and gives no match.
    EXPECT_FALSE(afterDigit.match(u"x1x"_s, 4));
}

TEST(Regex, GroupsThatTookNoPartAreReported) {
    const Regex either(u"(a)|(b)"_s, Regex::caseInsensitive);
    const auto found = either.matches(u"xB"_s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].took(1));
    EXPECT_EQ(found[0].captured(2), u"B"_s);
}

} // namespace

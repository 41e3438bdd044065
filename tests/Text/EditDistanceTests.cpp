#include "Text/EditDistance.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <string_view>

using TextProcessor::editDistance;

namespace {

// Over code points: a character outside the basic plane is one item, not its two UTF-16 units.
// Either way round the count is the same.
TEST(EditDistance, CountsTheEditsOfCharacters) {
    const struct {
        const char* a;
        const char* b;
        int edits;
    } cases[]{
        {"same", "same", 0},      {"", "abc", 3},      {"brightwav", "brightwave", 1},
        {"kitten", "sitting", 3}, {"flaw", "lawn", 2}, {"\xD0\xB4\xD0\xB0", "\xD0\xB4", 1},
        {"\U0001F600a", "a", 1},
    };
    for (const auto& c : cases) {
        const QList<uint> a = QString::fromUtf8(c.a).toUcs4();
        const QList<uint> b = QString::fromUtf8(c.b).toUcs4();
        EXPECT_EQ(editDistance(a, b), c.edits) << c.a << " -> " << c.b;
        EXPECT_EQ(editDistance(b, a), c.edits) << c.b << " -> " << c.a;
    }
    EXPECT_EQ(editDistance(std::u32string_view(U"n\u00E9on"), std::u32string_view(U"neon")), 1);
}

// Over words: a word is one item however long, and equal only when it is spelt the same.
TEST(EditDistance, CountsTheEditsOfWords) {
    const QStringList said{"the", "quick", "brown", "fox"};
    EXPECT_EQ(editDistance(said, said), 0);
    EXPECT_EQ(editDistance(said, QStringList{"the", "quack", "fox", "jumps"}), 3);
    EXPECT_EQ(editDistance(said, QStringList{"The", "quick", "brown", "fox"}), 1);
    EXPECT_EQ(editDistance(said, QStringList{}), 4);
}

} // namespace

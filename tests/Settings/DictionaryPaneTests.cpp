#include "QtPrinters.h"
#include "Settings/DictionaryPane.h"
#include "VocabWords.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

using Scope = AppScope;
using C = AppCategory;

TEST(DictionaryAdd, AddsNewWordsOnTopAndMergesTheFirstOneWrittenTheSameWay) {
    const QUuid fresh = QUuid::createUuid();
    const auto parakeet = word("Parakeet", "para keet", true, std::vector{C::email});

    // A blank written form adds nothing.
    EXPECT_EQ(DictionaryPane::added({}, " \t ", "x", {}, fresh), std::nullopt);

    // A new word: both texts trimmed, no learned flag, the form's scope, the spoken text as typed.
    const auto one =
        DictionaryPane::added({parakeet}, "  Loom  ", "  a,b ", std::vector{C::code}, fresh);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 2u);
    EXPECT_EQ((*one)[0], (VocabEntry{fresh, "Loom", "a,b", std::nullopt, std::vector{C::code}}));
    EXPECT_EQ((*one)[1], parakeet);

    struct Merge {
        const char* name;
        QString storedSpoken;
        QString typedSpoken;
        QString expected;
    };
    const Merge merges[] = {
        {"new forms follow the entry's own", "para keet", "Para Keet, pair a keet",
         "para keet, pair a keet"},
        {"a form typed twice is added twice", "para keet", "x, x", "para keet, x, x"},
        {"an empty input tidies the stored forms", "x,y , ,z", "", "x, y, z"},
    };
    for (const auto& m : merges) {
        SCOPED_TRACE(m.name);
        auto stored = parakeet;
        stored.spoken = m.storedSpoken;
        const auto other = word("Other", "");
        const auto merged =
            DictionaryPane::added({other, stored}, "PARAKEET", m.typedSpoken, std::nullopt, fresh);
        ASSERT_TRUE(merged);
        ASSERT_EQ(merged->size(), 2u);
        const auto& top = (*merged)[0];
        EXPECT_EQ(top.id, parakeet.id);
        EXPECT_EQ(top.written, "PARAKEET");
        EXPECT_EQ(top.spoken, m.expected);
        EXPECT_EQ(top.learned, true);
        EXPECT_EQ(top.apps, std::vector{C::email});
        EXPECT_EQ((*merged)[1], other);
    }

    // Only the first of two entries written the same way is merged.
    const auto twin = word("parakeet", "p");
    const auto both = DictionaryPane::added({parakeet, twin}, "Parakeet", "q", {}, fresh);
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[0].id, parakeet.id);
    EXPECT_EQ((*both)[1], twin);
}

TEST(AppScopeMenu, KeepsScopesCanonicalAndSummarisesThem) {
    Scope scope;
    for (const auto kind : allAppCategories)
        scope = AppScopeMenu::toggled(scope, kind, true);
    EXPECT_EQ(scope, std::nullopt) << "all seven kinds mean everywhere";
    EXPECT_EQ(AppScopeMenu::toggled(std::vector{C::code}, C::code, false), std::nullopt);
    scope = AppScopeMenu::toggled(std::nullopt, C::email, true);
    scope = AppScopeMenu::toggled(scope, C::messaging, true);
    EXPECT_EQ(scope, (std::vector{C::messaging, C::email}));
    EXPECT_EQ(AppScopeMenu::summary(scope), "Chat + Email");
    EXPECT_EQ(AppScopeMenu::summary(AppScopeMenu::toggled(scope, C::terminal, true)),
              "3 kinds of apps");
    EXPECT_EQ(AppScopeMenu::summary(std::vector{C::aiChat}), "AI");
    EXPECT_EQ(AppScopeMenu::summary(std::nullopt), "Everywhere");
    EXPECT_EQ(AppScopeMenu::summary(std::vector<C>{}), "Everywhere");
}

} // namespace

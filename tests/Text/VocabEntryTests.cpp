/*
 * Checks that a vocabulary entry splits its spoken text into separate forms and survives a trip
 * through JSON. The decoding tests start from what toJson wrote, so both directions are held to
 * the same member names. A valid object is then damaged one member at a time to show which damage
 * fromJson rejects.
 */
#include "QtPrinters.h"
#include "Text/VocabEntry.h"
#include "VocabWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using Categories = std::vector<AppCategory>;

TEST(VocabEntryTest, SpokenFormsAreTrimmedCommaSeparatedPieces) {
    EXPECT_EQ(word("K8s", "kates ,   \t kubernetes,").spokenForms(),
              (QStringList{"kates", "kubernetes"}));
    // A piece holding just a no-break space counts as blank and is dropped, while the second "a"
    // is kept: duplicates are not merged.
    EXPECT_EQ(word("K8s", "a,\u00A0,b, a").spokenForms(), (QStringList{"a", "b", "a"}));
    EXPECT_TRUE(word("K8s", "").spokenForms().isEmpty());
}

TEST(VocabEntryTest, JsonLeavesOutAbsentFieldsAndRoundTrips) {
    const auto plain = word("Tavrin", "tav rin");
    const auto object = plain.toJson();
    EXPECT_EQ(object.keys(), (QStringList{"id", "spoken", "written"}));
    // 32 hex digits and four hyphens: the id is written as a UUID without braces, which would make
    // it 38.
    EXPECT_EQ(object.value("id").toString().size(), 36);
    EXPECT_EQ(VocabEntry::fromJson(object), plain);

    const auto scoped = word("kubectl", "cube control", true, Categories{AppCategory::terminal});
    EXPECT_EQ(scoped.toJson().value("apps").toArray().at(0).toString(), "terminal");
    EXPECT_EQ(VocabEntry::fromJson(scoped.toJson()), scoped);
    const auto unscoped = word("x", "y", {}, Categories{});
    EXPECT_EQ(VocabEntry::fromJson(unscoped.toJson()), unscoped) << "an empty list stays a list";
}

TEST(VocabEntryTest, DecodingNeedsIdWrittenAndSpokenAndKnownCategories) {
    const auto valid = word("Tavrin", "tav rin", false, Categories{AppCategory::code}).toJson();
    auto without = [&](const char* member) {
        auto copy = valid;
        copy.remove(member);
        return copy;
    };
    auto with = [&](const char* member, const QJsonValue& value) {
        auto copy = valid;
        copy.insert(member, value);
        return copy;
    };
    EXPECT_TRUE(VocabEntry::fromJson(without("learned")));
    EXPECT_TRUE(VocabEntry::fromJson(without("apps")));
    // A null learned does not reject the entry, its learned just tests false; a wrong type such as
    // "yes" does reject it.
    EXPECT_FALSE(VocabEntry::fromJson(with("learned", QJsonValue::Null))->learned);
    // One unknown category spoils the whole list: "code" beside "spreadsheets" is refused, not
    // reduced to the known one.
    for (const auto& bad :
         {without("id"), without("written"), without("spoken"), with("id", "not-a-uuid"),
          with("written", 3), with("apps", QJsonArray{"code", "spreadsheets"}),
          with("apps", "code"), with("learned", "yes")})
        EXPECT_FALSE(VocabEntry::fromJson(bad))
            << QJsonDocument(bad).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_FALSE(VocabEntry::fromJson(QJsonValue("Tavrin")));
}

} // namespace

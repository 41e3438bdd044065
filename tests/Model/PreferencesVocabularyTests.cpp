/*
 * Checks the vocabulary and writing choices of Preferences, from one entry up to the options a
 * text is written with. An entry splits its comma-separated spoken forms and travels to JSON and
 * back; tidy and seedBuiltInWords then take a list and return a changed one, without a store.
 * WritingChoicesTest adds an in-memory store and follows entries, styles and switches through the
 * setters into textOptions. entry() gives each entry a fresh random id, so tests about identity
 * compare with the id of the entry they passed in.
 */
#include "Model/Preferences.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "QtPrinters.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using Vocabulary = Preferences::Vocabulary;
using Categories = std::vector<AppCategory>;

// The spoken forms seeding gives the built-in word. They are compared as one string, so their
// order and the comma with one blank count too.
const QString builtInForms = "tav rin, tav reen, tavin, tavran, tavren, tovrin";

// The aggregate takes learned before apps, the reverse of the parameters here. Leaving out apps
// means no scope is stored, which is a different value from an empty list.
VocabEntry entry(const QString& written, const QString& spoken,
                 std::optional<Categories> apps = std::nullopt,
                 std::optional<bool> learned = std::nullopt) {
    return {QUuid::createUuid(), written, spoken, learned, std::move(apps)};
}

// Keeps the order of the entries, so a comparison checks the order as well as the choice.
QStringList writtenForms(const Vocabulary& entries) {
    QStringList forms;
    for (const auto& e : entries)
        forms << e.written;
    return forms;
}

} // namespace

TEST(VocabEntryTest, SpokenFormsAreTrimmedCommaSeparatedPieces) {
    // Splits into three pieces; blanks and the tab around them go, and the empty piece after the
    // last comma is dropped.
    EXPECT_EQ(entry("K8s", "kates ,   \t kubernetes,").spokenForms(),
              (QStringList{"kates", "kubernetes"}));
    // A no-break space counts as blank, so the middle piece vanishes. The second "a" stays:
    // splitting does not look for duplicates.
    EXPECT_EQ(entry("K8s", "a,\u00A0,b, a").spokenForms(), (QStringList{"a", "b", "a"}));
    EXPECT_TRUE(entry("K8s", "").spokenForms().isEmpty());
}

TEST(VocabEntryTest, JsonLeavesOutAbsentFieldsAndRoundTrips) {
    const auto plain = entry("Tavrin", "tav rin");
    const auto object = plain.toJson();
    // QJsonObject returns its keys sorted, so this list does not depend on the order of insertion.
    // Absent learned and apps give no key at all, not a null.
    EXPECT_EQ(object.keys(), (QStringList{"id", "spoken", "written"}));
    // 32 hex digits and 4 hyphens: the id is written without the braces that QUuid adds by
    // default, which would make it 38.
    EXPECT_EQ(object.value("id").toString().size(), 36);
    EXPECT_EQ(VocabEntry::fromJson(object), plain);

    const auto scoped = entry("kubectl", "cube control", Categories{AppCategory::terminal}, true);
    EXPECT_EQ(scoped.toJson().value("apps").toArray().at(0).toString(), "terminal");
    EXPECT_EQ(VocabEntry::fromJson(scoped.toJson()), scoped);
    // For textOptions an empty list and an absent one both mean everywhere, yet the JSON must keep
    // them apart or the entry would come back changed.
    const auto unscoped = entry("x", "y", Categories{});
    EXPECT_EQ(VocabEntry::fromJson(unscoped.toJson()), unscoped) << "an empty list stays a list";
}

TEST(VocabEntryTest, DecodingNeedsIdWrittenAndSpokenAndKnownCategories) {
    // Both optional members are filled, so every case below differs from a good entry in a single
    // member.
    const auto valid = entry("Tavrin", "tav rin", Categories{AppCategory::code}, false).toJson();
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
    // A JSON null counts as absent: the entry still decodes and learned holds no value.
    EXPECT_FALSE(VocabEntry::fromJson(with("learned", QJsonValue::Null))->learned);
    // One bad member refuses the whole entry. That goes for optional members as well: the unknown
    // "spreadsheets" is not skipped to save "code", and a text in learned is not read as a missing
    // flag.
    for (const auto& bad :
         {without("id"), without("written"), without("spoken"), with("id", "not-a-uuid"),
          with("written", 3), with("apps", QJsonArray{"code", "spreadsheets"}),
          with("apps", "code"), with("learned", "yes")})
        EXPECT_FALSE(VocabEntry::fromJson(bad))
            << QJsonDocument(bad).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_FALSE(VocabEntry::fromJson(QJsonValue("Tavrin")));
}

TEST(TidyTest, CleansWrittenAndSpokenForms) {
    // Tildes at the end of a form go with the blanks around them. Of a written form only the first
    // line with content stays, so "second line" is lost. "github" is dropped because it equals the
    // written form but for case, while "git-hub!" in quotes loses its outer punctuation and keeps
    // the inner hyphen. Repeats within one entry, as in "zoey, zoey", are left alone.
    const std::vector<std::tuple<QString, QString, QString, QString>> cases{
        // written in, spoken in, written out, spoken out
        {"Tavrin~", "tav rin~, tavin ~ ", "Tavrin", "tav rin, tavin"},
        {"\n\n  Kubernetes \nsecond line", "kates", "Kubernetes", "kates"},
        {"GitHub", "github, git hub, \"git-hub!\"", "GitHub", "git hub, git-hub"},
        {"PyPI", " ,, pie pea eye,,", "PyPI", "pie pea eye"},
        {"Zoë", "zoey, zoey", "Zoë", "zoey, zoey"}};
    for (const auto& [written, spoken, expectedWritten, expectedSpoken] : cases) {
        const auto tidied = Preferences::tidy({entry(written, spoken)});
        // Stops the test here when the entry was dropped, since the next lines index into the
        // list.
        ASSERT_EQ(tidied.size(), 1u) << written.toStdString();
        EXPECT_EQ(tidied[0].written, expectedWritten);
        EXPECT_EQ(tidied[0].spoken, expectedSpoken) << written.toStdString();
    }
}

// Punctuation around a form can hide blanks, tildes and more punctuation behind it: the
// first tidy takes them all, so that a second one finds nothing left to change.
TEST(TidyTest, OneTidyGivesWhatTwoGive) {
    // Tildes are taken from the end only. In "~ (x) ~" the last tilde, the blank and the bracket
    // go one after the other, but the leading tilde stays and shields the bracket behind it.
    // U+3000 counts as a blank. "( . )" loses everything, and its entry survives with no spoken
    // form.
    const std::vector<std::pair<QString, QString>> cases{
        // spoken in, spoken out
        {"( b", "b"},
        {"b )", "b"},
        {"\"hello ~\"", "hello"},
        {"a ~ .", "a"},
        {"\u00A1 hola !", "hola"},
        {"~ (x) ~", "~ (x"},
        {"[ \u3000\"quoted\" ]", "quoted"},
        {"-- dash --, (( two words ))", "dash, two words"},
        {"( . )", ""}};
    for (const auto& [spoken, expected] : cases) {
        const auto once = Preferences::tidy({entry("Word", spoken)});
        ASSERT_EQ(once.size(), 1u) << spoken.toStdString();
        EXPECT_EQ(once[0].spoken, expected) << spoken.toStdString();
        EXPECT_EQ(Preferences::tidy(once), once) << spoken.toStdString();
    }
}

TEST(TidyTest, DropsEntriesWithNothingWritten) {
    // The written form alone decides: blanks, tildes and line breaks leave nothing of it, and a
    // good spoken form does not save the entry.
    EXPECT_TRUE(
        Preferences::tidy({entry(" ~ ~~\t", "a"), entry("", "b"), entry("\n\n", "c")}).empty());
    EXPECT_TRUE(Preferences::tidy({}).empty());
}

TEST(TidyTest, MergesEntriesWrittenAlikeIntoTheFirst) {
    // The two written forms match when case is ignored. From the first entry "ios" goes, as it
    // repeats the written form. From the second, "EYE OH ESS" goes because the first already has
    // it, "eye-oh-ess" stays because the hyphens make it another form, and "I O S" and "i o s"
    // both stay.
    const auto first = entry("iOS", "eye oh ess, ios", Categories{AppCategory::code}, true);
    const auto second = entry("IOS", "I O S, eye-oh-ess, EYE OH ESS, i o s");
    const auto tidied = Preferences::tidy({first, entry("Other", "x"), second});
    ASSERT_EQ(tidied.size(), 2u);
    EXPECT_EQ(tidied[0].id, first.id);
    EXPECT_EQ(tidied[0].written, "iOS");
    EXPECT_EQ(tidied[0].learned, true);
    // The first entry's scope wins. The second applies everywhere, but merging it does not widen
    // the first beyond code.
    EXPECT_EQ(tidied[0].apps, first.apps);
    // Forms of the merged entry are compared with the first entry's own forms only.
    EXPECT_EQ(tidied[0].spoken, "eye oh ess, I O S, eye-oh-ess, i o s");
    // The entry that stood between the two keeps its place after the first.
    EXPECT_EQ(tidied[1].written, "Other");
}

TEST(TidyTest, LeavesACleanListAsItIs) {
    // An entry without spoken forms is clean too, and must not be dropped or filled in.
    const Vocabulary clean{entry("Tavrin", "tav rin, tavin"), entry("K8s", ""),
                           entry("kubectl", "cube control", Categories{AppCategory::terminal})};
    EXPECT_EQ(Preferences::tidy(clean), clean);
}

TEST(SeedTest, AddsTheBuiltInWordOnceAtTheFront) {
    // The second argument is the set of words seeded before; it is empty here, so the built-in
    // word is due.
    const auto [vocabulary, seeded] = Preferences::seedBuiltInWords({entry("K8s", "kates")}, {});
    ASSERT_EQ(vocabulary.size(), 2u);
    EXPECT_EQ(vocabulary[0].written, "Tavrin");
    EXPECT_EQ(vocabulary[0].spoken, builtInForms);
    // Tests that the optional is empty; a stored false would fail here.
    EXPECT_FALSE(vocabulary[0].learned);
    EXPECT_FALSE(vocabulary[0].apps);
    EXPECT_FALSE(vocabulary[0].id.isNull());
    // The set remembers the word in lower case, although the entry is written "Tavrin".
    EXPECT_EQ(seeded, QSet<QString>{"tavrin"});
}

TEST(SeedTest, CompletesAnExistingEntryWithTheMissingForms) {
    // The entry is found although its case differs, and "TAVIN" counts as "tavin". That leaves
    // four built-in forms missing, which are appended in their built-in order behind the user's
    // own. The entry keeps its place, id, spelling and scope.
    const auto own = entry("tavrin", "TAVIN, tav rin, tavern", Categories{AppCategory::email});
    const auto [vocabulary, seeded] = Preferences::seedBuiltInWords({entry("K8s", ""), own}, {});
    ASSERT_EQ(vocabulary.size(), 2u);
    EXPECT_EQ(vocabulary[1].id, own.id);
    EXPECT_EQ(vocabulary[1].written, "tavrin");
    EXPECT_EQ(vocabulary[1].spoken, "TAVIN, tav rin, tavern, tav reen, tavran, tavren, tovrin");
    EXPECT_EQ(vocabulary[1].apps, own.apps);
    EXPECT_TRUE(seeded.contains("tavrin"));
}

TEST(SeedTest, OverrulesNoUserOnceSeeded) {
    const Vocabulary mine{entry("K8s", "kates")};
    // "tavrin" is marked as seeded, so its absence from the list is respected: a user who deleted
    // the entry does not get it back. The unrelated "other" is passed through.
    const auto [vocabulary, seeded] =
        Preferences::seedBuiltInWords(mine, QSet<QString>{"tavrin", "other"});
    EXPECT_EQ(vocabulary, mine);
    EXPECT_EQ(seeded, (QSet<QString>{"tavrin", "other"}));

    // Not seeded yet, but with every built-in form present there is nothing to add, and the entry
    // comes back unchanged.
    const auto complete = entry("Tavrin", builtInForms + ", extra");
    EXPECT_EQ(Preferences::seedBuiltInWords({complete}, {}).vocabulary, Vocabulary{complete});
}

// Members are initialized in the order they are declared, so suite has to stand before prefs,
// which is built from it.
class WritingChoicesTest : public ::testing::Test {
protected:
    std::shared_ptr<Platform::Sim::MemorySettingsStore> suite =
        std::make_shared<Platform::Sim::MemorySettingsStore>();
    Preferences prefs{suite};
};

TEST_F(WritingChoicesTest, StyleFallsBackToTheBuiltInTablePerCategory) {
    const std::map<AppCategory, WritingStyle> builtIn{
        {AppCategory::messaging, WritingStyle::casual},
        {AppCategory::email, WritingStyle::formal},
        {AppCategory::documents, WritingStyle::formal},
        {AppCategory::code, WritingStyle::casual},
        {AppCategory::terminal, WritingStyle::veryCasual},
        {AppCategory::aiChat, WritingStyle::prompt},
        {AppCategory::other, WritingStyle::formal}};
    EXPECT_EQ(Preferences::defaultStyles(), builtIn);
    // Stores an empty table, so each category has to come from the built-in one.
    prefs.setStyles({});
    for (auto category : allAppCategories)
        EXPECT_EQ(prefs.style(category), builtIn.at(category)) << rawValue(category);

    // A stored table with one row overrides that category alone; the others still fall back one by
    // one.
    prefs.setStyles({{AppCategory::terminal, WritingStyle::formal}});
    for (auto category : allAppCategories)
        EXPECT_EQ(prefs.style(category),
                  category == AppCategory::terminal ? WritingStyle::formal : builtIn.at(category));
}

TEST_F(WritingChoicesTest, TextOptionsTakeTheEntriesInScopeAndTheSwitches) {
    using C = AppCategory;
    // Each entry is named after its scope. AI chat also takes the code and terminal entries, but
    // not the other way round, and the entries come in the order they were stored.
    prefs.setVocabulary({entry("everywhere", ""), entry("empty", "", Categories{}),
                         entry("code", "", Categories{C::code}),
                         entry("terminal", "", Categories{C::terminal}),
                         entry("chat", "", Categories{C::aiChat}),
                         entry("mail", "", Categories{C::email, C::messaging})});
    const std::map<C, QStringList> expected{
        {C::messaging, {"everywhere", "empty", "mail"}},
        {C::email, {"everywhere", "empty", "mail"}},
        {C::documents, {"everywhere", "empty"}},
        {C::code, {"everywhere", "empty", "code"}},
        {C::terminal, {"everywhere", "empty", "terminal"}},
        {C::aiChat, {"everywhere", "empty", "code", "terminal", "chat"}},
        {C::other, {"everywhere", "empty"}}};
    for (auto category : allAppCategories) {
        const auto options = prefs.textOptions(category);
        EXPECT_EQ(writtenForms(options.vocabulary), expected.at(category)) << rawValue(category);
        EXPECT_EQ(options.category, category);
        EXPECT_EQ(options.style, prefs.style(category));
    }

    // Three switches go off and two stay untouched, so an option that reads the wrong switch shows
    // up, and so does a default that is not on.
    prefs.setRemoveFillers(false);
    prefs.setSmartLists(false);
    prefs.setCodeCasing(false);
    const auto options = prefs.textOptions(C::email);
    EXPECT_FALSE(options.removeFillers);
    EXPECT_TRUE(options.voiceCommands);
    EXPECT_FALSE(options.smartLists);
    EXPECT_TRUE(options.corrections);
    EXPECT_FALSE(options.codeCasing);
    prefs.setVoiceCommands(false);
    prefs.setCorrections(false);
    // The options above were taken before these two switches changed, so they are asked for again.
    EXPECT_FALSE(prefs.textOptions(C::email).voiceCommands);
    EXPECT_FALSE(prefs.textOptions(C::email).corrections);
}

/*
 * Checks what Updates makes of a launch and how release notes are decoded. noteLaunch compares the
 * running version, read from the application's info, with lastRunVersion in the store, writes the
 * new one and returns the version when it counts as an update; justUpdated, available and
 * renamedFromCorvane give the rest of the outcome. The tests install a simulated application and
 * fill the store before they make an Updates, and each Updates over that store plays one launch.
 * The release notes tests need neither: they decode JSON, and at last the bundled file.
 */
#include "Install.h"
#include "LogLines.h"
#include "Model/Updates.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimApplication.h"
#include "QtPrinters.h"
#include "ReportServer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Platform::Sim::MemorySettingsStore;
using Platform::Sim::SimApplication;

class UpdatesTest : public ::testing::Test {
protected:
    SimApplication* app = nullptr;
    std::shared_ptr<MemorySettingsStore> defaults = std::make_shared<MemorySettingsStore>();

    void SetUp() override { app = install<SimApplication>(Platform::setApplication); }
    void TearDown() override { Platform::setApplication(nullptr); }

    // No version removes the key instead of storing an empty text; noteLaunch records such a
    // launch as "dev".
    void runVersion(const std::optional<QString>& version) {
        if (version)
            app->info["CFBundleShortVersionString"] = *version;
        else
            app->info.remove("CFBundleShortVersionString");
    }
};

// returned and justUpdated are separate columns because they part ways: when the same version
// starts again, noteLaunch returns nothing, while justUpdated still gives the version stored in
// updatedTo.
TEST_F(UpdatesTest, NoteLaunchTable) {
    struct Case {
        const char* name;
        std::optional<QString> running; // none: the application has no version
        std::optional<QString> lastRun;
        bool onboarded;
        std::optional<QString> updatedTo;
        std::optional<QString> available;
        std::optional<QString> returned;
        std::optional<QString> justUpdated;
        bool renamed;
        std::optional<QString> availableAfter;
        QString logLine; // empty: no update line
    };
    // With no last version, onboarding decides: a new user has no update, an onboarded one comes
    // from "an earlier version". Any change to a numbered version counts, even a downgrade, but a
    // launch without a version does not. The rename is reported from 0.9 to 1.0 and from the
    // unknown version, not from 0.9 to 0.10. An offer goes when it equals the running version.
    const Case cases[] = {
        {"first launch", "1.0", {}, false, {}, {}, {}, {}, false, {}, ""},
        {"onboarded before versions were kept",
         "1.2",
         {},
         true,
         {},
         {},
         "1.2",
         "1.2",
         true,
         {},
         "updated from an earlier version to 1.2"},
        {"0.9 to 1.0",
         "1.0",
         "0.9",
         true,
         {},
         {},
         "1.0",
         "1.0",
         true,
         {},
         "updated from 0.9 to 1.0"},
        {"1.0 to 1.1",
         "1.1",
         "1.0",
         true,
         {},
         {},
         "1.1",
         "1.1",
         false,
         {},
         "updated from 1.0 to 1.1"},
        {"0.9 to 0.10",
         "0.10",
         "0.9",
         true,
         {},
         {},
         "0.10",
         "0.10",
         false,
         {},
         "updated from 0.9 to 0.10"},
        {"downgrade",
         "1.0",
         "1.1",
         true,
         {},
         {},
         "1.0",
         "1.0",
         false,
         {},
         "updated from 1.1 to 1.0"},
        {"same version keeps the stored update",
         "1.0",
         "1.0",
         true,
         "1.0",
         {},
         {},
         "1.0",
         false,
         {},
         ""},
        {"into dev", {}, "1.0", true, {}, {}, {}, {}, false, {}, ""},
        {"out of dev",
         "1.0",
         "dev",
         true,
         {},
         {},
         "1.0",
         "1.0",
         false,
         {},
         "updated from dev to 1.0"},
        {"the offered version now runs",
         "1.1",
         "1.0",
         true,
         {},
         "1.1",
         "1.1",
         "1.1",
         false,
         {},
         "updated from 1.0 to 1.1"},
        {"another offer stays", "1.1", "1.1", true, {}, "1.2", {}, {}, false, "1.2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so what the last launch wrote has to go first.
        defaults->removeAll();
        runVersion(c.running);
        // Written only when the row has a value, since a missing key is a case of its own.
        if (c.lastRun)
            defaults->set("lastRunVersion", *c.lastRun);
        defaults->set("hasOnboarded", c.onboarded);
        if (c.updatedTo)
            defaults->set("updatedTo", *c.updatedTo);
        Updates updates(defaults);
        // Set before noteLaunch, which is the call that withdraws an offer now running.
        updates.setAvailable(c.available);
        const qint64 mark = logMark();

        EXPECT_EQ(updates.noteLaunch(), c.returned);
        EXPECT_EQ(updates.justUpdated(), c.justUpdated);
        EXPECT_EQ(updates.renamedFromCorvane(), c.renamed);
        EXPECT_EQ(updates.available(), c.availableAfter);
        // Recorded in every row, update or not, so that the next launch compares with this one.
        EXPECT_EQ(defaults->string("lastRunVersion"), c.running.value_or("dev"));
        // A reported update replaces the stored one; otherwise the stored value, or its absence,
        // is left alone.
        EXPECT_EQ(defaults->string("updatedTo"), c.returned ? c.returned : c.updatedTo);
        const QStringList lines = loggedSince(mark).filter("updated from ");
        // The whole list is compared, so a second update line would fail as well as a missing one.
        EXPECT_EQ(lines, c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
    }
}

TEST_F(UpdatesTest, TheNextLaunchOfTheSameVersionIsNoUpdate) {
    runVersion("1.1");
    defaults->set("lastRunVersion", "1.0");
    // Each line makes a new Updates over the same store. The first writes 1.1 as the last version,
    // so the second finds no difference.
    EXPECT_EQ(Updates(defaults).noteLaunch(), "1.1");
    EXPECT_EQ(Updates(defaults).noteLaunch(), std::nullopt);
}

TEST(ReleaseNotes, DecodeTakesEveryNoteOrNone) {
    // Everything that must be tolerated is in here: an unknown key, nulls for optional keys, an
    // item without a title and a section with an empty list of items.
    const QByteArray full = R"([
      {"version": "1.1", "date": "2026-05-02", "notes": "Faster.", "title": null,
       "image": "https://example.invalid/b.png", "extra": 3,
       "sections": [{"title": "New", "items": [{"text": "A"}, {"title": "", "text": "B"}]},
                    {"title": "Fixes", "items": []}]},
      {"version": "1.0", "date": "2026-04-01", "notes": "First.", "sections": null}
    ])";
    const auto notes = ReleaseNote::decode(full);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].version, "1.1");
    EXPECT_EQ(notes[0].title, std::nullopt) << "null is absent";
    EXPECT_EQ(notes[0].headline(), "Tavrin 1.1");
    EXPECT_EQ(notes[0].image, "https://example.invalid/b.png");
    ASSERT_TRUE(notes[0].sections);
    ASSERT_EQ(notes[0].sections->size(), 2u);
    // The id joins title and text with a bar; without a title the part before the bar is empty.
    EXPECT_EQ(notes[0].sections->at(0).items.at(0).id(), "|A");
    // An empty title is kept as an empty text and is not turned into an absent one.
    EXPECT_EQ(notes[0].sections->at(0).items.at(1).title, QString(""));
    EXPECT_TRUE(notes[0].sections->at(1).items.empty());
    EXPECT_EQ(notes[1].sections, std::nullopt);

    // Each text has one fault, and one is enough to lose the list: in the first row the sound note
    // for 1.1 goes together with the faulty 1.0.
    const struct {
        const char* name;
        QByteArray json;
    } broken[] = {
        {"an item without text",
         R"([{"version": "1.1", "date": "d", "notes": "n"},
             {"version": "1.0", "date": "d", "notes": "n",
              "sections": [{"title": "New", "items": [{"title": "only a title"}]}]}])"},
        {"a version that is a number", R"([{"version": 1.1, "date": "d", "notes": "n"}])"},
        {"a required key null", R"([{"version": "1.1", "date": null, "notes": "n"}])"},
        {"an optional key of the wrong type",
         R"([{"version": "1.1", "date": "d", "notes": "n", "title": 5}])"},
        {"a section without items", R"([{"version": "1", "date": "d", "notes": "n",
             "sections": [{"title": "New"}]}])"},
        {"an object, not a list", R"({"version": "1.1", "date": "d", "notes": "n"})"},
        {"not JSON", "[{"},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ReleaseNote::decode(c.json).empty());
    }
}

TEST(ReleaseNotes, HeadlineIsTheTitleEvenWhenEmpty) {
    // A title that is present wins even when it is empty. Only an absent one gives way to the name
    // with the version.
    ReleaseNote note{"2.0", "d", "n", QString(""), {}, {}};
    EXPECT_EQ(note.headline(), "");
    note.title = "Big one";
    EXPECT_EQ(note.headline(), "Big one");
    note.title.reset();
    EXPECT_EQ(note.headline(), "Tavrin 2.0");
}

// The notes the application ships are readable, newest first, and describe the running version.
TEST(ReleaseNotes, TheBundledFileDecodes) {
    const auto& notes = ReleaseNote::all();
    ASSERT_FALSE(notes.empty());
    // TAVRIN_VERSION is not defined in the code here but has to match the first note, so raising
    // the version without adding a note at the front fails this test.
    EXPECT_EQ(notes.front().version, QString(TAVRIN_VERSION));
}

} // namespace

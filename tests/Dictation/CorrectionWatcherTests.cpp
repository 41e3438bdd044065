#include "Dictation/CorrectionWatcher.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "SimDesktop.h"

#include <unistd.h>

using namespace Platform;
using Kind = CorrectionWatcher::Verdict::Kind;

namespace {

class FixJudging : public testing::Test {
protected:
    void SetUp() override { spelling = install<Sim::SimSpellChecker>(setSpellChecker); }
    void TearDown() override { setSpellChecker(nullptr); }
    Sim::SimSpellChecker* spelling = nullptr;
};

// What a verdict says, as "written|spoken" for a learned entry, else the verdict's name.
QString outcome(const CorrectionWatcher::Verdict& verdict) {
    switch (verdict.kind) {
    case Kind::learn:
        EXPECT_EQ(verdict.entry->learned, true);
        EXPECT_FALSE(verdict.entry->apps.has_value());
        EXPECT_FALSE(verdict.entry->id.isNull());
        return verdict.entry->written + "|" + verdict.entry->spoken;
    case Kind::ignore:
        return "ignore";
    case Kind::keepWatching:
        return "keepWatching";
    }
    return {};
}

TEST_F(FixJudging, TheVerdictTable) {
    struct Case {
        QString original;
        QString now;
        QString expected;
        qsizetype insertedFrom = 0;
        qsizetype insertedLength = -1; // to the end
        std::vector<VocabEntry> vocabulary = {};
    };
    VocabEntry known;
    known.written = "brivelle";
    const Case cases[] = {
        // Unknown words with enough letters in common, or names after running text.
        {"Ask para keet about it", "Ask Parakeet about it", "Parakeet|para keet"},
        {"Send it to Brevelle today", "Send it to Brivelle today", "Brivelle|brevelle"},
        {"o marchy\n~", "omarchy" + QString(21, ' ') + "\n~", "omarchy|o marchy"},
        // Case only, to a mixed-case form: no spoken form.
        {"Push it to github now", "Push it to GitHub now", "GitHub|"},
        // A capitalised everyday word is a name after a comma, not where a sentence begins.
        {"Thanks, will", "Thanks, Will", "Will|"},
        {"Done. will", "Done. Will", "ignore"},
        {"Note: will", "Note: Will", "ignore"},
        {"\u2022 will", "\u2022 Will", "ignore"},
        {"will", "Will", "ignore"},
        // Everyday word for everyday word.
        {"I think their right", "I think there right", "ignore"},
        // Only typing more, or rewriting around the delivered text.
        {"See you at noon", "See you at noon, bring the charger", "keepWatching"},
        {"Call me tomorrow", "Never mind, I'll text", "ignore"},
        {"Hi there. Send it", "Yo there. Send it", "ignore", 10},
        {"Send it now brevelle", "Send it now brivelle", "ignore", 0, 11},
        // Too long, too many words, across a line break, no word at all.
        {"Ask brevelle now", "Ask brivelle" + QString(60, 'x') + " now", "ignore"},
        {"Ask brevelle now", "Ask brivelle zorb quix mopp now", "ignore"},
        {"send brevelle\nzorb", "send brivelle zorb", "ignore"},
        {"Ask Brivelle, now", "Ask Brivelle. now", "ignore"},
        {"Ask zq now", "Ask zx now", "ignore"},
        // Already in the vocabulary, in any case.
        {"Send it to Brevelle today", "Send it to Brivelle today", "ignore", 0, -1, {known}},
        // Dissimilar: learned only when both begin with the same letter.
        {"Send it to Bob today", "Send it to Brivelle today", "Brivelle|bob"},
        {"Send it to Tom today", "Send it to Brivelle today", "ignore"},
    };
    for (const Case& c : cases) {
        const qsizetype length =
            c.insertedLength < 0 ? c.original.size() - c.insertedFrom : c.insertedLength;
        const auto verdict =
            CorrectionWatcher::judge(c.original, c.now, {c.insertedFrom, length}, c.vocabulary);
        EXPECT_EQ(outcome(verdict), c.expected)
            << c.original.toStdString() << " -> " << c.now.toStdString();
    }
}

TEST_F(FixJudging, HelpersOfTheVerdict) {
    // Letters counted as characters: one outside the basic plane is one edit of three, not two
    // of four UTF-16 units; case and what is no letter do not count.
    EXPECT_DOUBLE_EQ(CorrectionWatcher::letterSimilarity("\U0001D400bc", "B-C!"), 2.0 / 3.0);
    EXPECT_EQ(CorrectionWatcher::bare("  (Para,  keet!) -- "), "Para keet");
    EXPECT_EQ(CorrectionWatcher::bare("(Para\u00A0keet!)"), "Para\u00A0keet"); // not a blank
    EXPECT_EQ(CorrectionWatcher::wholeWords("say o'ne-two, ok", {6, 2}), "o'ne-two");
    EXPECT_EQ(CorrectionWatcher::wholeWords("a, b ", {2, 3}), "b");
    using Range = std::optional<AccessibilityRange>;
    EXPECT_EQ(CorrectionWatcher::locate("go", "go and go on", 2), Range(AccessibilityRange{0, 2}));
    EXPECT_EQ(CorrectionWatcher::locate("go", "go and go on", 5), Range(AccessibilityRange{7, 2}));
    EXPECT_EQ(CorrectionWatcher::locate("go", "go and go on", 99), Range(AccessibilityRange{7, 2}));
    EXPECT_EQ(CorrectionWatcher::locate("go", "go and go on", std::nullopt),
              Range(AccessibilityRange{7, 2}));
    EXPECT_EQ(CorrectionWatcher::locate("stop", "go and go on", 2), std::nullopt);
}

constexpr pid_t editorPid = SimPid::app;

// A pasted dictation in a simulated editor field, watched on the virtual clock.
class FixWatching : public SimDesktop {
protected:
    void SetUp() override {
        SimDesktop::SetUp();
        spelling = install<Sim::SimSpellChecker>(setSpellChecker);
        app = ax->app(editorPid);
        field = ax->make(editorPid);
        app->set(AccessibilityAttribute::focusedUIElement, AccessibilityElementRef(field));
        show("Send it to Brevelle today");
        field->set(AccessibilityAttribute::selectedTextRange, AccessibilityRange{25, 0});
        watcher.onLearn = [this](const VocabEntry& entry) {
            learned.push_back(entry);
        };
    }
    void TearDown() override {
        watcher.stop();
        clock->advance(1);
        setSpellChecker(nullptr);
        SimDesktop::TearDown();
    }
    void show(const QString& text) { field->set(AccessibilityAttribute::value, text); }
    long valueReads() const {
        return std::count(field->reads.begin(), field->reads.end(),
                          QString(AccessibilityAttribute::value));
    }

    Sim::SimSpellChecker* spelling = nullptr;
    std::shared_ptr<Sim::SimAXElement> app, field;
    CorrectionWatcher watcher;
    std::vector<VocabEntry> learned;
};

TEST_F(FixWatching, AFixLeftAloneForAWholeIntervalIsLearned) {
    watcher.watch("  Send it to Brevelle today\n", editorPid, {});
    clock->advance(0.6);
    EXPECT_EQ(valueReads(), 1);
    EXPECT_EQ(app->timeoutsSet, std::vector<float>{0.2f});
    show("Send it to Brivelle today");
    clock->advance(2); // changed since the last read: not judged yet
    EXPECT_TRUE(learned.empty());
    clock->advance(2);
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(learned[0].written, "Brivelle");
    EXPECT_EQ(learned[0].spoken, "brevelle");
    clock->advance(10);
    EXPECT_EQ(valueReads(), 3); // the watch ended with the verdict
}

// The watch reads the field on the main thread: a field that would take a second to answer
// costs it the watch's time-out once, and the watch ends.
TEST_F(FixWatching, ASlowFieldCostsTheMainThreadNoMoreThanTheWatchsTimeOut) {
    field->answerSeconds = 1;
    watcher.watch("Send it to Brevelle today", editorPid, {});
    const double start = clock->now();
    clock->advance(CorrectionWatcher::firstReadDelay);
    EXPECT_LE(clock->now() - start,
              CorrectionWatcher::firstReadDelay + CorrectionWatcher::messagingTimeout + 1e-6);
    clock->advance(10);
    EXPECT_EQ(valueReads(), 1);
    EXPECT_TRUE(learned.empty());
}

TEST_F(FixWatching, AFieldThatKeepsChangingIsNeverJudgedAndTheWatchEndsAfterThirtyReads) {
    watcher.watch("Send it to Brevelle today", editorPid, {});
    clock->advance(0.6);
    for (int read = 0; read < 40; ++read) {
        show(read % 2 ? "Send it to Brivelle today" : "Send it to Brivellx today");
        clock->advance(2);
    }
    EXPECT_TRUE(learned.empty());
    EXPECT_EQ(valueReads(), 31);
}

TEST_F(FixWatching, AnIgnoredChangeEndsTheWatch) {
    watcher.watch("Send it to Brevelle today", editorPid, {});
    clock->advance(0.6);
    show("Never mind");
    clock->advance(4);
    clock->advance(20);
    EXPECT_EQ(valueReads(), 3);
    EXPECT_TRUE(learned.empty());
}

TEST_F(FixWatching, ANewWatchOrStopEndsTheRunningOne) {
    watcher.watch("Send it to Brevelle today", editorPid, {});
    clock->advance(0.6);
    watcher.stop();
    show("Send it to Brivelle today");
    clock->advance(10);
    EXPECT_EQ(valueReads(), 1);
    show("Send it to Brevelle today");
    watcher.watch("Send it to Brevelle today", editorPid, {});
    clock->advance(0.6);
    watcher.watch("Send it to Brevelle today", editorPid, {}); // the second is cancelled
    clock->advance(0.6 + 4);
    EXPECT_EQ(valueReads(), 1 + 1 + 1 + 2);
}

TEST_F(FixWatching, NoWatchStartsWithoutAWordAProcessTrustOrAField) {
    struct Case {
        const char* name;
        QString text;
        std::optional<pid_t> pid;
        bool trusted;
    };
    const Case cases[] = {
        {"no word of three characters", "ok, go", editorPid, true},
        {"no process", "Send it to Brevelle today", std::nullopt, true},
        {"this process", "Send it to Brevelle today", getpid(), true},
        {"no trust", "Send it to Brevelle today", editorPid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ax->trusted = c.trusted;
        watcher.watch(c.text, c.pid, {});
        EXPECT_FALSE(watcher.watching());
        clock->advance(5);
        EXPECT_EQ(valueReads(), 0);
    }
    ax->trusted = true;
    show("something else entirely");
    watcher.watch("Send it to Brevelle today", editorPid, {});
    clock->advance(0.6 + 4);
    EXPECT_EQ(valueReads(), 1); // the delivered text is not in the field
}

// A quit ends the event loop before anything else runs: a watch stopped then, or gone with its
// watcher, lets go of the application and its field at once, not on a later turn of the clock
// that never comes.
TEST_F(FixWatching, AStoppedWatchLetsGoOfTheFieldAtOnce) {
    const auto held = [this] {
        return app.use_count() + field.use_count();
    };
    const long before = held();
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "the watcher destroyed" : "the watch stopped");
        auto owner = std::make_unique<CorrectionWatcher>();
        owner->watch("Send it to Brevelle today", editorPid, {});
        clock->advance(0.6);
        ASSERT_GT(held(), before) << "the watch reads the field";
        if (destroyed)
            owner.reset();
        else
            owner->stop();
        EXPECT_EQ(held(), before);
    }
}

TEST_F(FixWatching, AWatcherThatIsGoneLearnsNothing) {
    auto gone = std::make_unique<CorrectionWatcher>();
    int calls = 0;
    gone->onLearn = [&calls](const VocabEntry&) {
        ++calls;
    };
    gone->watch("Send it to Brevelle today", editorPid, {});
    clock->advance(0.6);
    show("Send it to Brivelle today");
    gone.reset();
    clock->advance(10);
    EXPECT_EQ(calls, 0);
}

} // namespace

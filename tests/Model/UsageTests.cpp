/*
 * Checks Usage, from counting the words of a dictation to the look its total unlocks. record()
 * adds the words to the stored total, moves the day streak and returns the highest rung crossed;
 * the total and the keptLooks list then decide which parts are unlocked, and look() wears free
 * defaults in place of locked choices. The tests put counters in the store first and make a Usage
 * over it afterwards, which also plays a restart. Time comes from a virtual clock moved by hand.
 * UsageLookTest puts Preferences over the same store, since the migrations judge stored settings
 * and word count together.
 */
#include "Install.h"
#include "LogLines.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Platform/Log.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "QtPrinters.h"
#include "Runtime/VirtualScheduler.h"

#include <QFile>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Platform::Sim::MemorySettingsStore;
using Runtime::Sim::VirtualScheduler;

// In seconds, the unit in which shiftDate moves the clock.
constexpr double day = 24 * 3600;

// The local time 23:30 on a fixed date, so a test can cross midnight in the user's time zone.
QDateTime lateEvening() {
    return QDateTime(QDate(2026, 3, 7), QTime(23, 30), QTimeZone::systemTimeZone());
}

// Each test gets a new store and a virtual clock. The clock is installed before a test makes its
// Usage, because days are read from it, and clock points at the scheduler handed to Runtime, so it
// must not be used after TearDown.
class UsageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::setScheduler(std::make_unique<VirtualScheduler>(lateEvening()));
        clock = static_cast<VirtualScheduler*>(&Runtime::scheduler());
        logStart = logMark();
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    std::unique_ptr<Usage> create() { return std::make_unique<Usage>(suite); }
    // Puts the total in the store before the Usage is made. Without seen the key is left as it is,
    // and a missing one makes seenWords fall back to the total. Further calls in one test write
    // over the total but keep the other keys.
    std::unique_ptr<Usage> withWords(int words, std::optional<int> seen = std::nullopt) {
        suite->set("usageWords", qint64(words));
        if (seen)
            suite->set("usageSeenWords", qint64(*seen));
        return create();
    }

    QStringList logged() { return loggedSince(logStart); }

    std::shared_ptr<MemorySettingsStore> suite = std::make_shared<MemorySettingsStore>();
    VirtualScheduler* clock = nullptr;
    qint64 logStart = 0;
};

TEST(UsageWordCountTest, CountsRunsOfLettersNumbersAndApostrophes) {
    // A run needs a letter or a number to count, so apostrophes alone give 0 while 'n' gives 1.
    // Hyphen, full stop and emoji end a run: "3.14" is two words. A combining accent does not, nor
    // does a change between Japanese scripts, so that row has one word on each side of its full
    // stop. The sign for one half counts as a number.
    const struct {
        QString text;
        int count;
    } cases[] = {
        {"", 0},
        {"    ", 0},
        {"-", 0},
        {"''", 0},
        {"\u2019 \u2014 !?", 0},
        {"one two three four five", 5},
        {"don't stop", 2},
        {"it\u2019s", 1},
        {"rock 'n' roll", 3},
        {"na\u00efve caf\u00e9", 2},
        {"cafe\u0301 au lait", 3},
        {"e-mail", 2},
        {"3.14", 2},
        {"Hello there, how are you?", 5},
        {"I'm done \u2014 git status.", 4},
        {"3 cats and 12 dogs", 5},
        {"\U0001F44D great\U0001F389job", 2},
        {"\u65E5\u672C\u8A9E\u3067\u3059\u3002\u306F\u3044", 2},
        {"\u00BD cup", 2},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Usage::wordCount(row.text), row.count) << row.text.toStdString();
}

TEST_F(UsageTest, AWordlessTextChangesNothing) {
    auto usage = withWords(40);
    // The keys are listed once for each write, so the comparison below also catches a write that
    // stores the same value again.
    const auto before = suite->writtenKeys();
    for (const QString text : {"", "   ", " - ", "''"})
        EXPECT_EQ(usage->record(text), std::nullopt);
    EXPECT_EQ(usage->words(), 40);
    // A dictation without words does not start a streak either.
    EXPECT_EQ(usage->streak(), 0);
    EXPECT_EQ(suite->writtenKeys(), before);
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(UsageTest, RecordReturnsTheHighestRungCrossed) {
    // A rung is crossed when the total before lies below it and the total after reaches it. 1995 +
    // 2 = 1997 falls short of 2000, 1997 + 5 = 2002 passes it, and 149 + 1 = 150 shows that the
    // threshold itself is enough. 140 + 200 = 340 passes both 150 and 300, and only the higher is
    // returned.
    const struct {
        const char* label;
        int before;
        QString text;
        std::optional<QString> reached;
    } cases[] = {
        {"short of a rung", 1995, "two words", std::nullopt},
        {"crossing", 1997, "one two three four five", "Robot face + Core"},
        {"exactly at the threshold", 149, "one", "Happy face"},
        {"already past it", 150, "one", std::nullopt},
        {"two rungs at once: the higher", 140, QString("word ").repeated(200), "Solid"},
        {"the top rung", 199999, "last", "Galaxy + Pixels"},
        {"past the top", 200000, "more words", std::nullopt},
    };
    for (const auto& row : cases) {
        suite->removeAll();
        auto usage = withWords(row.before);
        const auto rung = usage->record(row.text);
        // Turns the rung into its title, or into nothing, so that both outcomes compare in one
        // line.
        EXPECT_EQ(rung ? std::optional(rung->title) : std::nullopt, row.reached) << row.label;
        const int total = row.before + Usage::wordCount(row.text);
        EXPECT_EQ(usage->words(), total) << row.label;
        EXPECT_EQ(suite->integer("usageWords"), total) << row.label;
    }
}

TEST_F(UsageTest, EachRecordLogsItsCountAndTotalOnly) {
    // The second row is there for the singular "word".
    const struct {
        int before;
        const char* text;
        const char* line;
    } cases[] = {
        {1997, "one two three four five", "usage: +5 words (total 2002)"},
        {10, "one", "usage: +1 word (total 11)"},
    };
    for (const auto& row : cases) {
        suite->removeAll();
        // Earlier rows have logged too, so only the lines from this position on are compared.
        const auto mark = logged().size();
        withWords(row.before)->record(row.text);
        // The list must be exactly this one line, which leaves no room for the dictated text in
        // the log.
        EXPECT_EQ(logged().mid(mark), QStringList{row.line});
    }
}

// The day changes the streak, not the hours between. From 23:30 the clock goes to 23:40, same day,
// then to 00:10, where the streak becomes 2 after only half an hour. Twelve hours later it is
// still that day. A missed day starts again at 1, and so does a clock set back, since the stored
// day is then not yesterday.
TEST_F(UsageTest, StreakCountsConsecutiveCalendarDays) {
    // Each step moves the wall clock and records one dictation; the clock starts at 23:30 local.
    const struct {
        const char* label;
        double shift;
        int streak;
        bool writesDay;
    } steps[] = {
        {"first dictation ever", 0, 1, true},
        {"same day", 10 * 60, 1, false},
        {"after midnight, under an hour later", 30 * 60, 2, true},
        {"same day again", 12 * 3600, 2, false},
        {"next day", day, 3, true},
        {"a day missed", 2 * day, 1, true},
        {"next day again", day, 2, true},
        {"clock set back two days", -2 * day, 1, true},
    };
    auto usage = create();
    for (const auto& step : steps) {
        clock->shiftDate(step.shift);
        // Counts the writes to both streak keys: a new day writes each of them once, and another
        // dictation on the same day writes neither.
        const auto streakWrites = [&] {
            return suite->writtenKeys().count("usageLastDay") +
                   suite->writtenKeys().count("usageStreak");
        };
        const qsizetype writesBefore = streakWrites();
        usage->record("a few words");
        EXPECT_EQ(usage->streak(), step.streak) << step.label;
        // The last day follows the clock even when it is set back.
        EXPECT_EQ(usage->lastDay(), Usage::dayKey(clock->date())) << step.label;
        EXPECT_EQ(streakWrites() - writesBefore, step.writesDay ? 2 : 0) << step.label;
        EXPECT_EQ(suite->integer("usageStreak"), step.streak) << step.label;
    }
}

TEST_F(UsageTest, DayKeyIsTheLocalCalendarDate) {
    EXPECT_EQ(Usage::dayKey(lateEvening()), "2026-03-07");
    // 40 minutes after 23:30 is 00:10, already the next date.
    EXPECT_EQ(Usage::dayKey(lateEvening().addSecs(40 * 60)), "2026-03-08");
    // The year is padded to four digits, so every key here has the same length.
    EXPECT_EQ(Usage::dayKey(QDateTime(QDate(987, 1, 2), QTime(12, 0), QTimeZone::systemTimeZone())),
              "0987-01-02");
}

TEST_F(UsageTest, CountersSurviveARestart) {
    auto usage = create();
    usage->record("one two three");
    // The first Usage is still alive, so the numbers can only have come from what record() wrote
    // to the store at once.
    auto again = create();
    EXPECT_EQ(again->words(), 3);
    EXPECT_EQ(again->streak(), 1);
    EXPECT_EQ(again->lastDay(), Usage::dayKey(clock->date()));
}

// Counts past what the counters hold stop there instead of wrapping round to a negative total,
// and a negative stored count, which no dictation can give, counts as none. Each row dictates on
// the day after the last one, so the streak grows.
TEST_F(UsageTest, CountersStopAtTheLargestCountAndNeverGoNegative) {
    constexpr qint64 most = std::numeric_limits<int>::max();
    // The first row adds 8 to a total 7 below the top, one too many, and ends at the top. The
    // second starts past the top and reads as the top. In the third, -40 counts as 0, so two words
    // make 2, and the streak goes from 0 to 1. In the last, the streak is full and stays.
    const struct {
        const char* label;
        // Wider than the counters, so that a row can store a value they cannot hold.
        qint64 storedWords, storedStreak, storedSeen;
        const char* dictated;
        qint64 words, streak, seen;
    } cases[] = {
        {"a total just below the top", most - 7, 4, 0, "one two three four five six seven eight",
         most, 5, 0},
        {"a total stored past the top", most + 9, 0, 0, "one more", most, 1, 0},
        {"negative counts", -40, -3, -1, "two words", 2, 1, 0},
        {"a streak at the top", 10, most, 10, "three more words", 13, most, 10},
    };
    for (const auto& row : cases) {
        suite->removeAll();
        suite->set("usageWords", row.storedWords);
        suite->set("usageStreak", row.storedStreak);
        suite->set("usageSeenWords", row.storedSeen);
        // Yesterday, so that each dictation continues the stored streak instead of starting it
        // again.
        suite->set("usageLastDay", Usage::dayKey(clock->date().addDays(-1)));
        auto usage = create();
        usage->record(row.dictated);
        EXPECT_EQ(usage->words(), row.words) << row.label;
        EXPECT_EQ(suite->integer("usageWords"), row.words) << row.label;
        EXPECT_EQ(usage->streak(), row.streak) << row.label;
        EXPECT_EQ(suite->integer("usageStreak"), row.streak) << row.label;
        EXPECT_EQ(usage->seenWords(), row.seen) << row.label;
    }
}

// A count stored as a floating-point number (a hand-edited file, another program) is a count
// all the same: past the top it reads as the top, below zero as none.
TEST_F(UsageTest, ACountStoredAsAnyNumberReadsWithinWhatTheCountersHold) {
    constexpr int most = std::numeric_limits<int>::max();
    // 2147483648 is one more than the largest int. Turning a floating-point number outside the
    // range of int into an int is undefined in C++, so the limit has to be applied before the
    // conversion. NaN needs its own care, as it compares false with any bound. Fractions are cut
    // off: 3.7 reads as 3.
    const struct {
        QVariant stored;
        int read;
    } cases[] = {
        {1e300, most},     {2147483648.0, most},    {-1e300, 0}, {-2.5, 0}, {3.0, 3}, {3.7, 3},
        {std::nan(""), 0}, {qint64(1) << 40, most},
    };
    for (const auto& row : cases) {
        suite->removeAll();
        // The same value goes under each counter, so they all have to read it by the same rule.
        for (const char* key : {"usageWords", "usageStreak", "usageSeenWords"})
            suite->set(key, row.stored);
        const auto usage = create();
        const auto label = row.stored.toString().toStdString();
        EXPECT_EQ(usage->words(), row.read) << label;
        EXPECT_EQ(usage->streak(), row.read) << label;
        EXPECT_EQ(usage->seenWords(), row.read) << label;
    }
}

TEST_F(UsageTest, MinutesSavedTruncateTheTypingLessSpeakingTime) {
    // The rows fit a saving of 1.1 seconds a word, cut down to whole minutes. 3272 words save
    // 3599.2 seconds, just short of an hour, so 59 minutes; one word more gives 3600.3 seconds and
    // 60 minutes. 200000 words give 220000 seconds, or 3666 minutes and a rest that is dropped.
    const struct {
        int words;
        int minutes;
    } cases[] = {{0, 0}, {59, 1}, {3272, 59}, {3273, 60}, {200000, 3666}};
    for (const auto& row : cases)
        EXPECT_EQ(withWords(row.words)->minutesSaved(), row.minutes) << row.words;
}

TEST_F(UsageTest, SeenWordsFallBackToTheTotalUnlessAnIntegerIsStored) {
    // QVariant could turn the text "120" and the flag into numbers, but neither is taken as a seen
    // count. The total stands in for it then, so that a user with no usable count is not shown
    // rungs as new. Stored floating-point numbers do count, as the test of stored numbers shows.
    const struct {
        const char* label;
        QVariant stored;
        int seen;
    } cases[] = {
        {"absent", QVariant(), 5000},
        {"a text", QVariant("120"), 5000},
        {"a flag", QVariant(true), 5000},
        {"an integer", QVariant(qint64(120)), 120},
    };
    for (const auto& row : cases) {
        suite->removeAll();
        // An invalid value stands for no key at all, so nothing is stored.
        if (row.stored.isValid())
            suite->set("usageSeenWords", row.stored);
        auto usage = withWords(5000);
        EXPECT_EQ(usage->seenWords(), row.seen) << row.label;
        // 4000 is the highest rung within 5000 words. Having seen 5000 leaves nothing new; having
        // seen 120 leaves every rung from 150 to 4000.
        EXPECT_EQ(usage->hasNew(), row.seen < 4000) << row.label;
    }
}

TEST_F(UsageTest, NothingIsReachedAtZeroWords) {
    auto usage = create();
    // Checked first, because the next lines look into the optional.
    ASSERT_TRUE(usage->next());
    EXPECT_EQ(usage->next()->title, "Happy face");
    EXPECT_EQ(usage->next()->words, 150);
    EXPECT_TRUE(usage->unlocked().empty());
    EXPECT_FALSE(usage->hasNew());
    // Walks through every value of each look part. For colours and effects the free ones are taken
    // from Usage itself; for faces, thinking styles and finishes they are named here, so a newly
    // added free value fails until this test names it too.
    for (auto color : allCases<PillColor>())
        EXPECT_EQ(usage->isUnlocked(color), Usage::freeSkins().contains(color));
    for (auto effect : allCases<PillEffect>())
        EXPECT_EQ(usage->isUnlocked(effect), Usage::freeEffects().contains(effect));
    for (auto face : allCases<FaceStyle>())
        EXPECT_EQ(usage->isUnlocked(face), face == FaceStyle::classic);
    for (auto thinking : allCases<ThinkingStyle>())
        EXPECT_EQ(usage->isUnlocked(thinking), thinking == ThinkingStyle::web);
    for (auto finish : allCases<PillFinish>())
        EXPECT_EQ(usage->isUnlocked(finish), finish != PillFinish::solid);
}

TEST_F(UsageTest, RungsUnlockTheirLookPartsFromTheirWordCount) {
    // Each option is locked one word short of its rung and unlocked at it.
    const struct {
        const char* label;
        int rung;
        // A function, because the rows ask different questions: isUnlocked for different enums,
        // and has for a perk.
        std::function<bool(const Usage&)> unlockedHere;
    } cases[] = {
        {"happy face", 150,
         [](const Usage& u) {
             return u.isUnlocked(FaceStyle::happy);
         }},
        {"solid finish", 300,
         [](const Usage& u) {
             return u.isUnlocked(PillFinish::solid);
         }},
        {"cat face", 600,
         [](const Usage& u) {
             return u.isUnlocked(FaceStyle::cat);
         }},
        {"ring", 1000,
         [](const Usage& u) {
             return u.isUnlocked(ThinkingStyle::ring);
         }},
        {"robot face", 2000,
         [](const Usage& u) {
             return u.isUnlocked(FaceStyle::robot);
         }},
        {"core", 2000,
         [](const Usage& u) {
             return u.isUnlocked(PillEffect::core);
         }},
        {"orbits", 4000,
         [](const Usage& u) {
             return u.isUnlocked(ThinkingStyle::orbits);
         }},
        {"comet", 7500,
         [](const Usage& u) {
             return u.isUnlocked(PillEffect::comet);
         }},
        {"cool face", 15000,
         [](const Usage& u) {
             return u.isUnlocked(FaceStyle::cool);
         }},
        {"stacking", 15000,
         [](const Usage& u) {
             return u.has(Milestone::Perk::stacking);
         }},
        {"gradient", 25000,
         [](const Usage& u) {
             return u.isUnlocked(PillEffect::gradient);
         }},
        {"wave", 25000,
         [](const Usage& u) {
             return u.isUnlocked(ThinkingStyle::wave);
         }},
        {"ribbon", 50000,
         [](const Usage& u) {
             return u.isUnlocked(ThinkingStyle::ribbon);
         }},
        {"galaxy", 200000,
         [](const Usage& u) {
             return u.isUnlocked(PillColor::galaxy);
         }},
        {"pixels", 200000,
         [](const Usage& u) {
             return u.isUnlocked(PillEffect::pixels);
         }},
    };
    for (const auto& row : cases) {
        // Each call makes a new Usage with exactly that total, so no row depends on the one
        // before. Two options of one rung have a row each, which catches a rung that gives only
        // one of them.
        EXPECT_FALSE(row.unlockedHere(*withWords(row.rung - 1))) << row.label;
        EXPECT_TRUE(row.unlockedHere(*withWords(row.rung))) << row.label;
    }
}

TEST_F(UsageTest, SomeColoursAndCustomColoursAreNeverEarned) {
    // Five times the top rung, so a colour still locked here has no rung at all.
    auto usage = withWords(1000000);
    for (auto color : {PillColor::rainbow, PillColor::accent, PillColor::sunset, PillColor::ocean,
                       PillColor::aurora, PillColor::gold, PillColor::custom})
        EXPECT_FALSE(usage->isUnlocked(color)) << rawValue(color);
    EXPECT_FALSE(usage->has(Milestone::Perk::customColors));
    // Past the top there is no next rung, and unlocked() lists the whole ladder.
    EXPECT_EQ(usage->next(), std::nullopt);
    EXPECT_EQ(usage->unlocked().size(), Milestone::all().size());
}

TEST_F(UsageTest, KeptLooksStayUnlockedBelowTheirRung) {
    // Each name is the kind of part, a full stop and the option. Gold is among them although no
    // rung gives it, so being kept has to be enough by itself.
    suite->set("keptLooks", QStringList{"skin.galaxy", "thinking.ribbon", "effect.pixels",
                                        "finish.solid", "face.cool", "skin.gold"});
    // No words are stored, so whatever is unlocked below comes from the list or is free.
    auto usage = create();
    EXPECT_TRUE(usage->isUnlocked(PillColor::galaxy));
    EXPECT_TRUE(usage->isUnlocked(PillColor::gold));
    EXPECT_TRUE(usage->isUnlocked(ThinkingStyle::ribbon));
    EXPECT_TRUE(usage->isUnlocked(PillEffect::pixels));
    EXPECT_TRUE(usage->isUnlocked(PillFinish::solid));
    EXPECT_TRUE(usage->isUnlocked(FaceStyle::cool));
    // A kept face is a look, not the perk of its rung.
    EXPECT_FALSE(usage->has(Milestone::Perk::stacking));
    // Keeping one thinking style or colour does not open others of its kind.
    EXPECT_FALSE(usage->isUnlocked(ThinkingStyle::orbits));
    EXPECT_FALSE(usage->isUnlocked(PillColor::aurora));
}

TEST_F(UsageTest, MilestoneForAnOptionIsItsFirstRungReachedOrNot) {
    auto usage = withWords(1000);
    // No rung is the answer for free options and for gold, which cannot be earned. A missing rung
    // therefore does not mean that an option is unlocked.
    EXPECT_EQ(usage->milestone(ThinkingStyle::web), std::nullopt);
    EXPECT_EQ(usage->milestone(PillColor::mint), std::nullopt);
    EXPECT_EQ(usage->milestone(PillColor::gold), std::nullopt);
    EXPECT_EQ(usage->milestone(PillFinish::solid)->words, 300);
    EXPECT_EQ(usage->milestone(PillColor::galaxy)->title, "Galaxy + Pixels");
    // With 1000 words this rung is still ahead and is found all the same.
    EXPECT_EQ(usage->milestone(FaceStyle::robot)->words, 2000);
    EXPECT_EQ(usage->milestone(ThinkingStyle::wave)->title, "Gradient + Wave");
}

TEST_F(UsageTest, ARungIsNewUntilTheUserHasSeenIt) {
    // The seen count is stored as 0 on purpose: without it seenWords would fall back to 150 and
    // nothing would be new.
    auto usage = withWords(150, 0);
    const Milestone happy = Milestone::all().front();
    EXPECT_TRUE(usage->isUnlocked(FaceStyle::happy));
    EXPECT_TRUE(usage->isNew(happy));
    EXPECT_TRUE(usage->hasNew());
    // The second rung stands at 300, and one not yet reached is not new.
    EXPECT_FALSE(usage->isNew(Milestone::all()[1]));
    // Stores the present total as seen, which settles every rung up to it.
    usage->markSeen();
    EXPECT_FALSE(usage->isNew(happy));
    EXPECT_FALSE(usage->hasNew());
    EXPECT_EQ(suite->integer("usageSeenWords"), 150);
    // 150 + 150 = 300 reaches the second rung, while the first lies within the 150 words already
    // seen.
    usage->record(QString("word ").repeated(150));
    EXPECT_TRUE(usage->isNew(Milestone::all()[1]));
    EXPECT_FALSE(usage->isNew(happy));
}

TEST_F(UsageTest, OnlyTheSharedCounterOfTheTestBuildShowsEveryRung) {
    // The shared counter is raised in the test build alone, so the rest of this test needs that
    // build.
    ASSERT_TRUE(Variant::isTest());
    auto own = withWords(1995);
    // A Usage made directly is not raised, even in this build.
    EXPECT_EQ(own->words(), 1995);
    EXPECT_EQ(own->record("two words"), std::nullopt);
    EXPECT_EQ(own->record("one two three four five")->title, "Robot face + Core");

    Usage& shared = Usage::shared();
    const int raised = shared.words();
    // At least the top rung, so every rung is reached, and none of them may be flagged as new.
    EXPECT_GE(raised, 200000);
    EXPECT_EQ(shared.next(), std::nullopt);
    EXPECT_FALSE(shared.hasNew());
    // The shared counter may have been made by an earlier test over a suite since replaced, so
    // its own total is what is read back.
    shared.record("three more words");
    EXPECT_EQ(shared.words(), raised + 3);
}

} // namespace

// The look the pill wears, with one suite for the settings and the counter as in the app.
class UsageLookTest : public UsageTest {
protected:
    // A user for whom both kept-looks migrations already ran and kept nothing.
    void migrated() {
        // The presence of this key, even with an empty list, tells that the first migration ran;
        // the flag below tells the same of the second.
        suite->set("keptLooks", QStringList());
        suite->set("keptLooksV2", true);
    }
    // Made on first use, so a test can fill the store before, or reset settings to get a
    // Preferences over a store it has replaced.
    Preferences& prefs() {
        if (!settings)
            settings = std::make_unique<Preferences>(suite);
        return *settings;
    }
    // Each call is a restart with that total: a new Usage over the same store, with the settings
    // and kept looks left from before.
    PillLook wear(int words) { return withWords(words)->look(prefs()); }

    std::unique_ptr<Preferences> settings;
};

TEST_F(UsageLookTest, LockedChoicesAreWornAsTheFreeDefaultsAndStayStored) {
    // Without this the migrations would still be due and could keep some of the choices below.
    migrated();
    // Choosing a locked colour is not refused; the lock works only when the look is made.
    prefs().setPillColor(PillColor::galaxy);
    prefs().setThinkingStyle(ThinkingStyle::orbits);
    prefs().setFaceStyle(FaceStyle::cool);
    prefs().setPillFinish(PillFinish::solid);
    const PillLook look = wear(0);
    EXPECT_EQ(look.color, PillColor::glass);
    EXPECT_EQ(look.thinking, ThinkingStyle::web);
    EXPECT_EQ(look.face, FaceStyle::classic);
    EXPECT_EQ(look.finish, PillFinish::glass);
    EXPECT_TRUE(look.cheeks);
    // look() leaves the settings alone, which is why the colour comes back by itself once its rung
    // is reached.
    EXPECT_EQ(prefs().pillColor(), PillColor::galaxy);
    EXPECT_EQ(prefs().thinkingStyle(), ThinkingStyle::orbits);
    EXPECT_EQ(prefs().faceStyle(), FaceStyle::cool);
    EXPECT_EQ(prefs().pillFinish(), PillFinish::solid);

    EXPECT_EQ(wear(200000).color, PillColor::galaxy) << "worn once unlocked";
}

TEST_F(UsageLookTest, EffectsAreCutToTheShapeThePerksAndOneRinglessEffect) {
    using enum PillEffect;
    struct Case {
        int words;
        FaceShape shape;
        PillEffects stored;
        PillEffects worn;
    };
    // Stacking comes at 15000 words, so at 10000 only one of comet and face is worn although comet
    // is unlocked; at 30000 the circle wears three at once. Stacking does not allow every pair:
    // face and equalizer are cut to one, and gradient gives way to pixels. The tavrin shape takes
    // no equalizer, the circle does. With 0 words locked effects go first, and nothing is left.
    const std::vector<Case> cases{
        {10000, FaceShape::pill, {comet, face}, {comet}},
        {200000, FaceShape::pill, {face, equalizer}, {face}},
        {30000, FaceShape::circle, {comet, core, gradient}, {comet, core, gradient}},
        {200000, FaceShape::pill, {core, pixels, gradient}, {core, pixels}},
        {200000, FaceShape::tavrin, {equalizer}, {}},
        {200000, FaceShape::circle, {equalizer}, {equalizer}},
        {0, FaceShape::pill, {comet, pixels}, {}},
    };
    migrated();
    for (const auto& c : cases) {
        prefs().setFaceShape(c.shape);
        prefs().setPillEffects(c.stored);
        EXPECT_EQ(wear(c.words).effects, c.worn) << c.words << " words";
    }
}

TEST_F(UsageLookTest, TheSecondMigrationKeepsRibbonAndTheFormerTopRung) {
    prefs().setThinkingStyle(ThinkingStyle::ribbon);
    // The list is there but the flag of the second migration is not, so only the second one runs.
    suite->set("keptLooks", QStringList());
    EXPECT_EQ(wear(0).thinking, ThinkingStyle::ribbon);

    // Makes the second migration run once more, now over a list that already holds the ribbon.
    suite->remove("keptLooksV2");
    prefs().setThinkingStyle(ThinkingStyle::web);
    prefs().setPillColor(PillColor::galaxy);
    prefs().setFaceShape(FaceShape::pill);
    prefs().setPillEffects({PillEffect::pixels});
    // 120000 words are below the 200000 of this rung today, so colour and effect can only be worn
    // because they were kept.
    const PillLook look = wear(120000);
    EXPECT_EQ(look.color, PillColor::galaxy);
    EXPECT_EQ(look.effects, PillEffects{PillEffect::pixels});
    // The ribbon is still listed though web is now chosen: a migration adds to the list and takes
    // nothing away.
    EXPECT_EQ(suite->stringList("keptLooks"),
              QStringList({"effect.pixels", "skin.galaxy", "thinking.ribbon"}));
}

TEST_F(UsageLookTest, TheFirstMigrationKeepsASolidFinishAndAWornFace) {
    // Neither key is stored yet, so both migrations run on the first look. The solid finish is
    // kept beside a stored colour, and the cool face because the face effect is on. The colour
    // itself is not kept.
    prefs().setPillColor(PillColor::ocean);
    prefs().setPillFinish(PillFinish::solid);
    prefs().setPillEffects({PillEffect::face});
    prefs().setFaceStyle(FaceStyle::cool);
    const PillLook look = wear(3000);
    EXPECT_EQ(look.finish, PillFinish::solid);
    EXPECT_EQ(look.face, FaceStyle::cool);
    EXPECT_EQ(suite->stringList("keptLooks"), QStringList({"face.cool", "finish.solid"}));
    // Marked as done although the second migration added nothing of its own.
    EXPECT_TRUE(suite->boolean("keptLooksV2", false));
    // 100 words are below the 300 of the solid finish, so here only the kept entry can unlock it.
    EXPECT_EQ(wear(100).finish, PillFinish::solid) << "kept below its rung";
}

TEST_F(UsageLookTest, NoStoredColourKeepsNoSolidFinish) {
    prefs().setPillFinish(PillFinish::solid);
    // With no colour stored, the first migration does not keep the solid finish, in contrast to
    // the test above.
    suite->remove("pillColor");
    EXPECT_EQ(wear(0).finish, PillFinish::glass);
    EXPECT_EQ(suite->stringList("keptLooks"), QStringList());
}

TEST_F(UsageLookTest, OnceBothMigrationsRanNothingIsKeptLater) {
    migrated();
    // The first look comes with nothing chosen. What is chosen after it, including a ribbon and a
    // solid finish that a migration due would have kept, is treated as any locked choice.
    EXPECT_EQ(wear(0).finish, PillFinish::glass);
    prefs().setThinkingStyle(ThinkingStyle::ribbon);
    prefs().setPillFinish(PillFinish::solid);
    prefs().setPillColor(PillColor::ocean);
    const PillLook look = wear(0);
    EXPECT_EQ(look.thinking, ThinkingStyle::web);
    EXPECT_EQ(look.finish, PillFinish::glass);
    EXPECT_EQ(suite->stringList("keptLooks"), QStringList());
}

TEST_F(UsageLookTest, TheMigrationsKeepFromTheirWordCountsOn) {
    struct Case {
        int words;
        bool faceOn;
        QStringList kept;
    };
    // The face is kept from 2500 words on, and only while the face effect is on. Galaxy and pixels
    // are kept from 100000 on whether or not they are worn: no row chooses them.
    const std::vector<Case> cases{
        {2499, true, {}},
        {2500, true, {"face.robot"}},
        {2500, false, {}},
        {99999, false, {}},
        {100000, false, {"effect.pixels", "skin.galaxy"}},
        {100000, true, {"effect.pixels", "face.robot", "skin.galaxy"}},
    };
    for (const auto& c : cases) {
        // A migration runs once for a store, so each row needs a new one, and the settings have to
        // be made again because the old object still holds the previous store.
        suite = std::make_shared<MemorySettingsStore>();
        settings.reset();
        prefs().setFaceStyle(FaceStyle::robot);
        prefs().setPillEffects(c.faceOn ? PillEffects{PillEffect::face} : PillEffects{});
        // Called for what the migrations write to the store; the look itself is not used.
        wear(c.words);
        EXPECT_EQ(suite->stringList("keptLooks"), c.kept) << c.words << (c.faceOn ? " face" : "");
    }
}

/*
 * Decides whether a polished answer may replace what was said, and pins the reason when it may
 * not. Polisher::refusal runs its checks in a fixed order and gives the reason of the first that
 * fails, so a table row proves something about a check only when it passes the ones before. The
 * first tests go through refusal with whole answers; the later ones call the single checks, such
 * as keepsTheEnd and keepsEverySentence, on smaller inputs. The asPrompt flag loosens some of the
 * rules, so several pairs appear once for each mode.
 */
#include "Text/PolishGuards.h"
#include "Text/WordCompare.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Splits at spaces and changes nothing else, so the rows must already be in the form the checks
// compare: lower case, no punctuation, and "#" where a number may stand.
QStringList words(const QString& text) {
    return text.split(u' ', Qt::SkipEmptyParts);
}

struct RefusalRow {
    const char* name;
    QString said;
    QString written;
    bool asPrompt;
    // No value means that the answer is accepted.
    std::optional<QString> reason;
};

// Both sides turn a missing reason into "accepted", so a failure prints two readable words instead
// of an empty optional. That works as long as no real reason is spelt "accepted". The array is
// taken by reference so that its length is deduced and tables of different sizes can share this
// loop.
template <std::size_t N> void expectReasons(const RefusalRow (&rows)[N]) {
    for (const auto& row : rows)
        EXPECT_EQ(Polisher::refusal(row.said, row.written, row.asPrompt).value_or(u"accepted"_s),
                  row.reason.value_or(u"accepted"_s))
            << row.name;
}

// One answer per reason, each passing every check before its own, so the order of the checks
// shows too.
TEST(PolishGuards, EachReasonInItsTurn) {
    // How a row gets past the earlier checks: "lost the end" keeps nine of twelve spoken words,
    // enough for the length check, but drops "around nine thirty". "Lost a sentence" keeps 33 of
    // 44 words and the same last sentence, so just the missing third one can give it away. The
    // last rows must be accepted: "meet at the cafe make that the library" shrinks from eight
    // words to four, which would be too short if the correction did not excuse the words it
    // replaced.
    const RefusalRow rows[] = {
        {"faithful", u"there's no milk left"_s, u"There's no milk left."_s, false, std::nullopt},
        {"empty", u"we should plan the trip"_s, u""_s, false, u"empty"_s},
        {"spoken command", u"first line new line second line"_s, u"First line second line."_s,
         false, u"lost a spoken command"_s},
        {"spoken dot in plain mode", u"open license dot txt"_s, u"Open license.txt."_s, false,
         u"lost a spoken command"_s},
        {"file name in prompt mode", u"open license dot txt"_s, u"Open license.txt."_s, true,
         std::nullopt},
        {"too short",
         u"the meeting moved to thursday so tell the team and bring the budget "
         "numbers for the second quarter"_s,
         u"The meeting moved."_s, false, u"too short"_s},
        {"too long", u"we should meet soon"_s,
         u"We should meet soon. Let me know what works for you and when."_s, false, u"too long"_s},
        {"lost the end", u"i'll call you later tonight after the game ends around nine thirty"_s,
         u"I'll call you later tonight after the game ends."_s, false, u"lost the end"_s},
        {"lost a sentence",
         u"We need to update the docs for the new release today. We need to update the tests "
         "for the new release today. We need to update the notes for the new release today. We "
         "need to update the site for the new release today."_s,
         u"We need to update the docs for the new release today. We need to update the tests "
         "for the new release today. We need to update the site for the new release today."_s,
         false, u"lost a sentence"_s},
        {"added an ending", u"we should plan the trip to the lake sometime soon"_s,
         u"We should plan the trip to the lake sometime soon, okay?"_s, false,
         u"added an ending"_s},
        {"lost a not", u"i will not be there"_s, u"I will be there."_s, false, u"lost a not"_s},
        {"new words",
         u"we should plan the trip to the lake sometime early next month with the whole family"_s,
         u"We must organise the journey to the lagoon sometime early next month with the whole "
         "family."_s,
         false, u"new words"_s},
        {"changed a number", u"it was fifteen dollars"_s, u"It was $50."_s, false,
         u"changed a number"_s},
        {"changed a time", u"meet at five pm at the cafe"_s, u"Meet at 5 at the cafe."_s, false,
         u"changed a time"_s},
        {"changed a name", u"send it to Nadia on Thursday"_s, u"Send it to Nadja on Thursday."_s,
         false, u"changed a name"_s},
        {"courtesy words left out in prompt mode", u"explain how closures work thanks"_s,
         u"Explain how closures work."_s, true, std::nullopt},
        {"a correction excuses what it replaced", u"meet at the cafe make that the library"_s,
         u"Meet at the library."_s, false, std::nullopt},
        {"a corrected number may go", u"book the table for six actually make it eight people"_s,
         u"Book the table for 8 people."_s, false, std::nullopt},
    };
    expectReasons(rows);
}

// The reference pairs whose reason matters: each must fail at its own check, not a later one.
TEST(PolishGuards, ReferencePairsAreRefusedForTheirOwnReason) {
    // "The capital of France is Paris" has six words for five spoken, so its length passes and the
    // changed ending refuses it. Turning "five pm friday" into "five o'clock Friday" also loses a
    // time, but the end check comes first and names the reason. The pairs with spoken list markers
    // and bullets appear twice: as plain text the markers count as lost commands, while in prompt
    // mode turning them into a list is what was asked for.
    const RefusalRow rows[] = {
        {"the end cut off",
         u"hey i finished the report and sent it to the client can you check that the totals on "
         "page four match the invoice"_s,
         u"Hey, I finished the report and sent it to the client."_s, false, u"too short"_s},
        {"a closing sentence never said",
         u"can you check the totals on page four match the invoice but only the march ones"_s,
         u"Can you check the totals on page 4 match the invoice, but only the March ones? But "
         "I'm not sure."_s,
         false, u"too long"_s},
        {"the model answered", u"what's the capital of france"_s,
         u"The capital of France is Paris."_s, false, u"lost the end"_s},
        {"a list number for a spoken number", u"set the timeout to thirty"_s,
         u"Please:\n1. Set the timeout"_s, true, u"lost the end"_s},
        {"a changed name at the start",
         u"Nadia should review the budget numbers with Dorrit before lunch tomorrow"_s,
         u"Nadja should review the budget numbers with Dorrit before lunch tomorrow."_s, false,
         u"changed a name"_s},
        {"spoken list markers in plain mode", u"number one buy milk number two call mom"_s,
         u"Please:\n1. Buy milk\n2. Call mom"_s, false, u"lost a spoken command"_s},
        {"spoken list markers in prompt mode", u"number one buy milk number two call mom"_s,
         u"Please:\n1. Buy milk\n2. Call mom"_s, true, std::nullopt},
        {"spoken bullets in plain mode",
         u"for the trip pack warm socks bullet point rain jacket bullet point hiking boots"_s,
         u"For the trip pack:\n- Warm socks\n- Rain jacket\n- Hiking boots"_s, false,
         u"lost a spoken command"_s},
        {"spoken bullets in prompt mode",
         u"for the trip pack warm socks bullet point rain jacket bullet point hiking boots"_s,
         u"For the trip pack:\n- Warm socks\n- Rain jacket\n- Hiking boots"_s, true, std::nullopt},
        {"a spoken address in prompt mode", u"email nadia at fernpost dot com"_s,
         u"Email nadia@fernpost.com."_s, true, std::nullopt},
        {"pm as o'clock", u"the rest is due five pm friday"_s,
         u"The rest is due five o'clock Friday."_s, false, u"lost the end"_s},
    };
    expectReasons(rows);
}

// Each threshold from both sides: the answer at the limit passes, one step past it does not.
TEST(PolishGuards, ThresholdsHoldAtTheirLimits) {
    // The rows below drop words from the front of this sentence, so its ending stays whole and
    // just the length check can refuse them.
    const QString trip = u"we should plan the trip to the lake next month"_s; // 10 words
    const QString draft = u"send the draft to nadia by friday"_s;             // 7 words
    // Plain text needs more than 6 of 10 words kept, and 7 will do; prompt mode accepts 6 and
    // refuses 5. For four spoken words five are accepted and six are too many. New words are
    // judged by their number and their share: "mail" and "final" are two and pass, a third makes 3
    // of 8 and is refused, yet 3 of 16 pass. The "new words" row of the first table has one more,
    // 4 of 16, and is refused.
    const RefusalRow rows[] = {
        {"7 of 10 words kept", trip, u"plan trip to the lake next month"_s, false, std::nullopt},
        {"6 of 10 words kept", trip, u"trip to the lake next month"_s, false, u"too short"_s},
        {"6 of 10 words kept in prompt mode", trip, u"trip to the lake next month"_s, true,
         std::nullopt},
        {"5 of 10 words kept in prompt mode", trip, u"to the lake next month"_s, true,
         u"too short"_s},
        {"5 words for 4", u"we should meet soon"_s, u"We should all meet soon."_s, false,
         std::nullopt},
        {"6 words for 4", u"we should meet soon"_s, u"We should all meet up soon."_s, false,
         u"too long"_s},
        {"two new words are always allowed", draft, u"mail the final draft to Nadia by Friday."_s,
         false, std::nullopt},
        {"three new words in eight", draft, u"mail that final draft to Nadia by Friday."_s, false,
         u"new words"_s},
        {"three new words in sixteen",
         u"we should plan the trip to the lake sometime early next "
         "month with the whole family"_s,
         u"we must plan the journey to the lagoon sometime early next month with the whole "
         "family."_s,
         false, std::nullopt},
        // A correction excuses at most four words before its cue ("actually" itself adds
        // nothing), and five words in all; a larger allowance would let these reach the end
        // check instead.
        {"four words excused per cue", u"send the draft to nadia and the team actually to bram"_s,
         u"Send it to Bram."_s, false, u"too short"_s},
        {"five words excused in all",
         u"meet nadia at the cafe wait bram at the office wait the library"_s,
         u"Meet at the library."_s, false, u"too short"_s},
    };
    expectReasons(rows);
}

// The start may change ("send it to bram" as "mail it to bram"), but the closing words must come
// through in place and with nothing new after them. Joining words such as "and then" may go
// between two clauses, yet not at the very end, where they show that the speaker had more to say.
// A trailing "um" may go, a number may not, and a corrected number is not missed.
TEST(PolishGuards, KeepsTheEndForgivesOnlyHarmlessEndings) {
    // Here "#" stands where a number was said, and the check must treat it like any other word
    // that has to survive.
    const struct {
        const char* said;
        const char* wrote;
        bool kept;
    } rows[] = {
        {"fix the tests and then update the docs", "fix the tests update the docs", true},
        {"fix the tests and then", "fix the tests", false},
        {"we can eat after that", "we can eat", false},
        {"rename it and after that run the tests", "rename it run the tests", true},
        {"call me at # um", "call me at #", true},
        {"call me at #", "call me", false},
        {"meet at four actually five", "meet at five", true},
        {"tell the team and bring the budget for the second quarter",
         "tell the team and bring the budget", false},
        {"", "anything at all", true},
        {"after that rest", "rest", true},
        {"we can eat after that", "we can eat that", false},
        {"send it to bram", "mail it to bram", true},
        {"send it to bram", "mail this to bram", false},
        {"bring the budget to nadia today", "hand it to nadia today", false},
        {"call bram today", "call bram today and then we will see", false},
        {"pack warm socks for nadia tonight",
         "pack warm socks plus a rain jacket and some boots for nadia tonight", false},
    };
    // The spoken words go first. Swapping the arguments would turn lost words into added ones and
    // change what the rows mean.
    for (const auto& row : rows)
        EXPECT_EQ(Polisher::keepsTheEnd(words(row.said), words(row.wrote)), row.kept)
            << row.said << " / " << row.wrote;
}

TEST(PolishGuards, ASentenceTakenBackByTheNextNeedNotSurvive) {
    // Holds just the second, corrected sentence, so the Tuesday sentence is missing from it in
    // both checks below.
    const auto wrote = Polisher::comparable(u"Meet Orrin at the office on Wednesday."_s);
    // The first sentence is gone from the answer, but "Wait," followed by nearly the same words
    // marks it as taken back.
    EXPECT_TRUE(Polisher::keepsEverySentence(
        u"Meet Orrin at the office on Tuesday. Wait, meet Orrin at the office on Wednesday."_s,
        wrote));
    // "also" adds to the sentence before instead of replacing it.
    EXPECT_FALSE(Polisher::keepsEverySentence(
        u"Meet Orrin at the office on Tuesday. Wait, also meet Orrin at the office on "
        "Wednesday."_s,
        wrote));
    // Nothing was written here, so the length of the sentences alone makes the check pass.
    EXPECT_TRUE(Polisher::keepsEverySentence(u"Short one. Another short."_s, {}))
        << "sentences under five words are never refused";
}

TEST(PolishGuards, WhenTheNextSentenceReplacesThisOne) {
    // The last row has no correcting word at all, and its lost sentence has five words, the
    // shortest length that is still checked.
    const struct {
        const char* name;
        QString raw;
        QString written;
        bool kept;
    } rows[] = {
        {"half its words said again",
         u"Call Bram about the budget today. No, call Nadia about the trip tomorrow."_s,
         u"Call Nadia about the trip tomorrow."_s, true},
        {"\"as well\" adds to it",
         u"Meet Orrin at the office on Tuesday. Wait, meet Orrin at the office on Wednesday as well."_s,
         u"Meet Orrin at the office on Wednesday."_s, false},
        {"every word said again",
         u"I will call Bram tomorrow. Sorry, I will call Bram tomorrow morning."_s,
         u"I will call Bram tomorrow morning."_s, false},
        {"no correction: a lost five-word sentence",
         u"Send the draft to Bram. Then call Nadia about the budget."_s,
         u"Call Nadia about the budget."_s, false},
    };
    // The written side goes through comparable first, as the check expects a word list there,
    // while the raw side stays text because its sentence ends are needed.
    for (const auto& row : rows)
        EXPECT_EQ(Polisher::keepsEverySentence(row.raw, Polisher::comparable(row.written)),
                  row.kept)
            << row.name;
}

// A "no" between two alternatives, as in "the team no the client", corrects and denies nothing.
// Counting it would make a good answer that leaves it out look as if it had lost a "not". In the
// last line "not", "never" and "without" count one each, with no cancelling out.
TEST(PolishGuards, CountsNegativesButNotACorrectingNo) {
    EXPECT_EQ(Polisher::negatives(words("there is no milk")), 1);
    EXPECT_EQ(Polisher::negatives(words("send it to the team no the client")), 0);
    EXPECT_EQ(Polisher::negatives(words("i will not never go without it")), 3);
}

// "am" is also a verb, so it counts only right after a number: in the first line "i am" is passed
// over and "# am" is counted. Spelt numbers do as well as "#".
TEST(PolishGuards, DayPartsNeedANumberBeforeAm) {
    EXPECT_EQ(Polisher::dayParts(words("i am at the office at # am")), 1);
    EXPECT_EQ(Polisher::dayParts(words("at nine am or five pm")), 2);
    EXPECT_EQ(Polisher::dayParts(words("am i late")), 0);
}

TEST(PolishGuards, NewNamesAreCapitalisedWordsNeverSaid) {
    // The spoken words are in lower case, and the names come back in lower case too, so the
    // comparison does not depend on capitals.
    const QSet<QString> said{"send", "it", "to", "nadia", "on", "thursday"};
    EXPECT_TRUE(Polisher::newNames(said, u"Send it to Nadia on Thursday."_s).isEmpty());
    // A name is reported once for each time it is written, so the list may hold duplicates.
    EXPECT_EQ(Polisher::newNames(said, u"Send it to Nadja on Thursday. Nadja agrees."_s),
              (QStringList{"nadja", "nadja"}));
    EXPECT_EQ(Polisher::newNames(said, u"Thanks. Send it to Nadia on Thursday."_s), QStringList{})
        << "a sentence-start word is no name";
    // The first word of a list item is still looked at, unlike "Please", which opens the sentence.
    EXPECT_EQ(Polisher::newNames(said, u"Please:\n1. Orrin sends it"_s), QStringList{"orrin"});
    EXPECT_EQ(Polisher::newNames(said, u"Thanks, I send it to Nadia."_s), QStringList{})
        << "\"I\" is never a name";
}

} // namespace

/*
 * Checks the judge that compares heard text with typed text and answers a list of problem
 * sentences. The table tests build a Case through a small helper that sets at most one field, put
 * it in Judged rows and hand them to expectJudged, which compares the whole list, order included.
 * A row that expects one problem therefore also shows that the other checks stay quiet on that
 * text. The last three tests call lostEnd, nearly and misheard directly, which work on words
 * rather than on a Case. The tests share no changing state, so their order doesn't matter.
 */
#include "QtPrinters.h"
#include "Tools/QualityJudge.h"

#include <gtest/gtest.h>

namespace {

using QualityCheck::Case;

// Leaves every other field at its default. The helpers below start from this, so each differs from
// a plain case in one field only.
Case plain() {
    return Case{"", AppCategory::other};
}

// False is a demand of its own, not the same as leaving the field alone: with false a typed list
// is a problem, while plain() lets the same text pass.
Case withList(bool list) {
    Case c = plain();
    c.list = list;
    return c;
}

Case keeping(QStringList keep) {
    Case c = plain();
    c.keep = std::move(keep);
    return c;
}

Case dropping(QStringList drop) {
    Case c = plain();
    c.drop = std::move(drop);
    return c;
}

Case unbroken(QStringList phrases) {
    Case c = plain();
    c.noBreak = std::move(phrases);
    return c;
}

Case ending(QString ends) {
    Case c = plain();
    c.ends = std::move(ends);
    return c;
}

// audio comes last and has a default, so a row can leave it out and is then judged by the limits
// for text without audio.
struct Judged {
    const char* label;
    Case c;
    QString heard;
    QString typed;
    QStringList problems;
    bool audio = false;
};

// EXPECT rather than ASSERT lets the remaining rows run after a failure, and the label tells which
// row it was.
void expectJudged(const std::vector<Judged>& table) {
    for (const Judged& row : table)
        EXPECT_EQ(QualityCheck::check(row.c, row.heard, row.typed, row.audio), row.problems)
            << row.label;
}

// In the correction row "four" and "no wait" are gone from the typed text, yet nothing is
// reported: words that were taken back count neither as lost words nor as a lost number.
TEST(QualityJudge, AFaithfulCleanUpHasNoProblems) {
    expectJudged({
        {"capitals and a full stop",
         plain(),
         "send the report to the team",
         "Send the report to the team.",
         {}},
        {"fillers removed",
         plain(),
         "um so send the report to the team",
         "Send the report to the team.",
         {}},
        {"a correction carried out",
         plain(),
         "meet at four, no wait, at five",
         "Meet at five.",
         {}},
        {"nothing heard, nothing typed", plain(), "", "", {}},
    });
}

// The end is judged by the last two words that were said. In "Please bring the chairs and some
// tables." the words "and" and "tables" still follow each other with one word between, so the row
// passes; in "We need milk and bread." no "milk" comes after "and", so it fails. One cut can give
// several problems, and the expected lists hold them in the order the judge reports them. The
// empty typed text gives the two problems about the end, but not the one about a whole sentence.
TEST(QualityJudge, TheEndAndItsLastWords) {
    expectJudged({
        {"the end cut off",
         plain(),
         "send the report to the whole team",
         "Send the report.",
         {"the end of what was said is missing", "a whole sentence is missing",
          "doesn't end with what was said last (whole team)"}},
        {"last words found in order among the last six, other words between",
         plain(),
         "please bring the chairs and tables",
         "Please bring the chairs and some tables.",
         {}},
        {"last words swapped",
         plain(),
         "we need bread and milk",
         "We need milk and bread.",
         {"the end of what was said is missing", "doesn't end with what was said last (and milk)"}},
        {"an empty typed text",
         plain(),
         "call me later",
         "",
         {"the end of what was said is missing", "doesn't end with what was said last (me later)"}},
        {"the taken-back words are not the last ones",
         plain(),
         "book the table for six, no wait, for seven",
         "Book the table for seven.",
         {}},
    });
}

// The last sentence survives, so the checks of the end have nothing to say and only the search for
// missing sentences can notice the gap.
TEST(QualityJudge, AWholeSentenceMissing) {
    expectJudged({
        {"the middle sentence dropped",
         plain(),
         "The garden needs water today. The old fence by the gate needs new paint soon. "
         "We leave at noon.",
         "The garden needs water today. We leave at noon.",
         {"a whole sentence is missing"}},
    });
}

// Words are compared without regard to case, and number words by their value, so "Five" is found
// in "5". The message still quotes the word as the Case spells it. A kept word counts only if it
// was heard, and an entry of two words is skipped in both lists. Losing "five" gives two problems,
// since the kept word and the number are checked separately. In the rows with "At 10." the missing
// nine is no changed number, because it was corrected.
TEST(QualityJudge, KeptAndDroppedWordsWithNumberWords) {
    expectJudged({
        {"kept word typed as digits",
         keeping({"Five"}),
         "bring five chairs",
         "Bring 5 chairs.",
         {}},
        {"kept word heard but lost",
         keeping({"Five"}),
         "we need five chairs for the party",
         "We need chairs for the party.",
         {"lost \"Five\"", "a number changed: said [\"5\"], typed []"}},
        {"kept word never heard", keeping({"Five"}), "bring chairs", "Bring chairs.", {}},
        {"kept word of two words is never judged",
         keeping({"new chairs"}),
         "new chairs for the party",
         "Chairs for the party.",
         {}},
        {"dropped word typed as digits",
         dropping({"ten"}),
         "at nine, no wait, ten",
         "At 10.",
         {"still has \"ten\", which was corrected"}},
        {"dropped word gone", dropping({"nine"}), "at nine, no wait, ten", "At 10.", {}},
        {"dropped word of two words is never judged",
         dropping({"at nine"}),
         "at nine, no wait, ten",
         "At nine.",
         {}},
    });
}

// Two list lines are needed to make a list. A list line may be indented and starts with a hyphen,
// a bullet, or one or two digits and a full stop, followed by a space; "1.5 milk" fails because a
// digit follows the stop. The numbers in front of list lines are not taken for numbers the speaker
// didn't say. The rows with 123 and 1.5 have the same figures in the heard text, so that only the
// shape of the list is at stake.
TEST(QualityJudge, ListShape) {
    const QString heard = "buy milk and eggs";
    expectJudged({
        {"one list line is no list",
         withList(true),
         heard,
         "Buy:\n1. milk and eggs",
         {"should be a list"}},
        {"two numbered lines", withList(true), heard, "Buy:\n1. milk\n2. and eggs", {}},
        {"hyphens", withList(true), heard, "Buy:\n- milk\n- and eggs", {}},
        {"bullets", withList(true), heard, "Buy:\n• milk\n• and eggs", {}},
        {"two-digit numbers and indents",
         withList(true),
         heard,
         "Buy:\n  11. milk\n  12. and eggs",
         {}},
        {"three digits are no list line",
         withList(true),
         "buy 123 milk 124 and eggs",
         "Buy:\n123. milk\n124. and eggs",
         {"should be a list"}},
        {"a parenthesis is no list line",
         withList(true),
         heard,
         "Buy:\n1) milk\n2) and eggs",
         {"should be a list"}},
        {"a decimal is no list line",
         withList(true),
         "buy 1.5 milk 2.5 and eggs",
         "Buy:\n1.5 milk\n2.5 and eggs",
         {"should be a list"}},
        {"a list where none belongs",
         withList(false),
         heard,
         "Buy:\n- milk\n- and eggs",
         {"made a list it shouldn't"}},
        {"no list, none wanted", withList(false), heard, "Buy milk and eggs.", {}},
        {"not judged without the field", plain(), heard, "Buy:\n- milk\n- and eggs", {}},
    });
}

// Only some words count as a stutter when doubled, so "had had" passes. In the last row four pairs
// are doubled, "to", "the", "and" and "it", and the message stops after three. The four repeats
// are not reported as unsaid words either, though four is more than a fifth of the fifteen typed
// words.
TEST(QualityJudge, DoubledStutterWordsOnly) {
    expectJudged({
        {"the the",
         plain(),
         "I think the plan is fine",
         "I think the the plan is fine.",
         {"a word typed twice in a row: the"}},
        {"had had is no stutter", plain(), "she had had enough", "She had had enough.", {}},
        {"only the first three pairs are named",
         plain(),
         "to the and it was a long way from the start",
         "To to the the and and it it was a long way from the start.",
         {"a word typed twice in a row: to, the, and"}},
    });
}

// Only phrases of exactly two words are judged, and only if both were heard. Read as a pattern,
// "e.g. tomorrow" would match "eggs tomorrow", with the dots standing for "g" and "s", and the
// split would go unnoticed; "(see notes" would not even be a valid pattern.
TEST(QualityJudge, PhrasesKeptWhole) {
    const QString heard = "I will call tomorrow";
    expectJudged({
        {"kept whole", unbroken({"call tomorrow"}), heard, "I will call tomorrow.", {}},
        {"split by a full stop",
         unbroken({"call tomorrow"}),
         heard,
         "I will call. Tomorrow it is.",
         {"\"call tomorrow\" was split by a pause: the sentence should stay whole"}},
        {"skipped when a word is missing",
         unbroken({"call tomorrow"}),
         "I will call",
         "I will call.",
         {}},
        {"one word is skipped", unbroken({"call"}), heard, "I will call. Tomorrow.", {}},
        {"three words are skipped",
         unbroken({"will call tomorrow"}),
         heard,
         "I will call. Tomorrow.",
         {}},
        // The phrase's signs are taken literally, never as a pattern.
        {"signs kept whole", unbroken({"c++ code"}), "I write c++ code", "I write c++ code.", {}},
        {"signs split",
         unbroken({"c++ code"}),
         "I write c++ code",
         "I write c++. Code.",
         {"\"c++ code\" was split by a pause: the sentence should stay whole"}},
        {"dots are not any letter",
         unbroken({"e.g. tomorrow"}),
         "e.g. I want eggs tomorrow",
         "E.g. I want eggs tomorrow.",
         {"\"e.g. tomorrow\" was split by a pause: the sentence should stay whole"}},
        {"dots kept whole",
         unbroken({"e.g. tomorrow"}),
         "say e.g. tomorrow",
         "Say e.g. tomorrow.",
         {}},
        {"an unbalanced bracket is only a sign",
         unbroken({"(see notes"}),
         "see notes",
         "(see notes",
         {}},
    });
}

// White space at the end of the typed text is passed over, so a line feed after the question mark
// does no harm. The comparison keeps case, unlike the one for kept words.
TEST(QualityJudge, TheEnding) {
    const QString heard = "is it ready";
    expectJudged({
        {"a full stop for a question mark",
         ending("?"),
         heard,
         "Is it ready.",
         {"should end with ?"}},
        {"a question mark then a line feed", ending("?"), heard, "Is it ready?\n", {}},
        {"case counts", ending("Ready?"), heard, "Is it ready?", {"should end with Ready?"}},
    });
}

// Heard words and extra words put before them: the limit is a fifth of the typed words (three
// at most below ten), or with audio a sixth of the heard words (four at most below eighteen).
TEST(QualityJudge, ExtraWordsAtBothLimits) {
    // The longest row takes all 24 of these words. None of them is among the tools below, so each
    // tool put in front is a word that wasn't said.
    const QStringList food{"apple",  "bread", "cheese", "dates", "eggs",  "figs", "grapes", "honey",
                           "ice",    "jam",   "kale",   "lime",  "mango", "nuts", "oats",   "pears",
                           "quince", "rice",  "salt",   "tea",   "veal",  "wine", "yams",   "zest"};
    const QStringList tools{"axe", "bolt", "chisel", "drill", "file", "gauge", "hammer"};
    struct Row {
        int heard, extra;
        bool audio, fails;
    };
    // The rows sit in pairs on either side of a limit. 23 heard and 5 extra make 28 typed words, a
    // fifth of which is 5.6, so 5 pass; 22 and 6 also make 28, and 6 fail. With audio a sixth of
    // 24 heard words is 4, so 4 pass and 5 fail. In the short rows 2 extra pass without audio and
    // 3 with it, and one more fails.
    const Row rows[] = {
        {8, 2, false, false},  {7, 3, false, true},  {7, 2, false, false}, {6, 3, false, true},
        {23, 5, false, false}, {22, 6, false, true}, {18, 3, true, false}, {18, 4, true, true},
        {17, 3, true, false},  {17, 4, true, true},  {24, 4, true, false}, {24, 5, true, true},
    };
    for (const Row& row : rows) {
        const QString heard = food.mid(0, row.heard).join(' ');
        const QStringList extra = tools.mid(0, row.extra);
        // The extra words go in front so that the typed text still ends with what was said last;
        // behind it they could set off the checks of the end as well.
        const QStringList problems =
            QualityCheck::check(plain(), heard, extra.join(' ') + ' ' + heard, row.audio);
        const QString expected =
            QString::number(row.extra) + " words that weren't said: " + extra.mid(0, 6).join(", ");
        EXPECT_EQ(problems, row.fails ? QStringList{expected} : QStringList{})
            << row.heard << " heard, " << row.extra << " extra, audio " << row.audio;
    }
}

// Five of the eight typed words weren't said, well over a fifth, yet none is counted as extra. The
// added numbers are still reported, but by the comparison of numbers.
TEST(QualityJudge, PolitenessAndNumbersAreNeverExtra) {
    expectJudged({
        {"please, thanks and numbers added",
         plain(),
         "send the file",
         "Please send the file, thanks 3 4 5.",
         {"a number changed: said [], typed [\"3\", \"4\", \"5\"]"}},
    });
}

// All eight unsaid words are counted, though "grapes" and "honey" are not named. The typed text
// ends with "go", so the end is intact.
TEST(QualityJudge, ExtraWordsNamesTheFirstSix) {
    EXPECT_EQ(QualityCheck::check(plain(), "go",
                                  "Apples bread cheese dates eggs figs grapes honey go.", false),
              QStringList{"8 words that weren't said: apples, bread, cheese, dates, eggs, figs"});
}

// Numbers are compared by value but printed with six significant digits. 2500000 and 2500001
// therefore differ and are reported, although both show as 2.5e+06 in the message. Both lists name
// all the numbers of their side, so the unchanged 12 appears too.
TEST(QualityJudge, ChangedNumbersAreListedWithPercentG) {
    expectJudged({
        {"one number changed",
         plain(),
         "wait three minutes please",
         "Wait 4 minutes please.",
         {"a number changed: said [\"3\"], typed [\"4\"]"}},
        {"large values in %g form",
         plain(),
         "we paid 2500000 for 12 rooms",
         "We paid 2500001 for 12 rooms.",
         {"a number changed: said [\"2.5e+06\", \"12\"], typed [\"2.5e+06\", \"12\"]"}},
        {"a number lost",
         plain(),
         "bring 2 cakes and candles",
         "Bring cakes and candles.",
         {"a number changed: said [\"2\"], typed []"}},
        {"digits for words agree",
         plain(),
         "wait three minutes please",
         "Wait 3 minutes please.",
         {}},
        {"a corrected number may go",
         plain(),
         "at four, no wait, five o'clock",
         "At 5 o'clock.",
         {}},
    });
}

// The last two words said are looked for in order near the end of what was heard, and std::nullopt
// means they were found or there was nothing to look for, as with "um" alone. A near match is
// enough: "tomorow" passes for "tomorrow", but "cat" doesn't for "cats", since it has only three
// letters. In the long row the last eight words begin at "cheese", so "apples bread" lies just
// outside them.
TEST(QualityJudge, LostEnd) {
    struct Row {
        QString said, heard;
        std::optional<QString> problem;
    };
    const Row rows[] = {
        {"call me tomorrow", "call me tomorrow", std::nullopt},
        {"call me tomorrow", "call me tomorow", std::nullopt},
        {"feed the cats", "feed the cat", "the speech model lost the end (the cats)"},
        {"call me tomorrow", "call me", "the speech model lost the end (me tomorrow)"},
        {"call me tomorrow", "", "the speech model lost the end (me tomorrow)"},
        {"um", "anything", std::nullopt},
        {"", "", std::nullopt},
        {"meet at four, no wait, five", "meet at five", std::nullopt},
        // Only the last eight heard words are searched.
        {"apples bread", "apples bread cheese dates eggs figs grapes honey jam kale",
         "the speech model lost the end (apples bread)"},
        {"tomorrow morning", "morning tomorrow",
         "the speech model lost the end (tomorrow morning)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QualityCheck::lostEnd(row.said, row.heard), row.problem)
            << row.said.toStdString() << " / " << row.heard.toStdString();
}

// Both words need at least four characters, so "cat" fails though it is one edit away, and two
// empty words fail though they are equal. "walk" becomes "walked" with two edits and "walking"
// with three. The row of thumbs fails however it is counted: as code points it is four against
// eight, four edits apart, and as visible characters the first has only two.
TEST(QualityJudge, NearlyAllowsTwoEditsBetweenWordsOfFourCharacters) {
    struct Row {
        QString a, b;
        bool nearly;
    };
    const Row rows[] = {
        {"tomorrow", "tomorow", true},
        {"cats", "cat", false},
        {"cats", "cars", true},
        {"walk", "walked", true},
        {"walk", "walking", false},
        {"abcd", "wxyz", false},
        {"abcd", "abyz", true},
        {"café", "cafe", true},
        {"naïve", "naive", true},
        {"👍🏽👍🏽", "👍🏽👍🏽👍🏽👍🏽", false},
        {"", "", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QualityCheck::nearly(row.a, row.b), row.nearly)
            << row.a.toStdString() << " / " << row.b.toStdString();
}

// Counts the said words that have no partner in the heard text, with order kept and each heard
// word used once. "today send the report" still pairs three words in order, so one is missing, and
// one "the" can't answer for two. Fillers such as "um" are not counted, and words that were only
// heard cost nothing.
TEST(QualityJudge, MisheardCountsMissingSpokenWords) {
    struct Row {
        QString said, heard;
        int missed;
    };
    const Row rows[] = {
        {"send the report today", "send the report today", 0},
        {"um send the report today", "send the report today", 0},
        {"send the report today", "", 4},
        {"", "anything at all", 0},
        {"send the report today", "send a report to day", 2},
        {"the the cat", "the cat", 1},
        {"send the report today", "today send the report", 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QualityCheck::misheard(row.said, row.heard), row.missed)
            << row.said.toStdString() << " / " << row.heard.toStdString();
}

} // namespace

/*
 * Resolves corrections made while speaking, so that "Friday no wait Monday" becomes "Monday". The
 * reference table goes through correctBeforePolish, while the smaller tests call
 * applySpokenCorrections and applyCorrections directly. A swap needs a cue and the same kind of
 * thing on both sides of it, and the cue goes together with the words it replaces. Many rows
 * therefore expect their input back: the same cue words also occur in apologies, explanations and
 * talk about waiting times, where a swap would destroy what was meant.
 */
#include "CaseNames.h"
#include "Text/SpokenCorrections.h"
#include "Text/TextProcessor.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

namespace {

// One sentence with the text it must become. Equal input and expected text means that nothing may
// be changed, and those rows matter as much as the others: loosening a rule to catch one more
// correction tends to break one of them. "There was no wait, Sunday was packed" has a day on each
// side of the cue and still must stay, because "no wait" is a noun there.
struct CorrectionCase {
    // Names the row in the test's name and in failure messages, so it should say which rule the
    // row holds.
    const char* label;
    // How much goes before the cue depends on what follows it. A name or place goes whole ("Tobin
    // Anselm Calder no wait Bram"), but digit groups are matched from the end: "208 555 0142 no
    // wait 0143" changes the last group, and a full number said again replaces the full number.
    // After a time, a value that can't be an hour changes the minutes, so "7 30 no wait 45" gives
    // "7 45", while "7 45 no wait 10" gives "10".
    const char* input;
    // Words before the replaced part keep their place: "On Wednesday no wait Thursday" keeps "On",
    // and "Tell Mom Maple Table no wait Blue Heron" keeps "Mom". A name that opens a sentence is
    // not replaced, since its capital proves nothing there, but a day is, so "Monday no wait
    // Tuesday no wait Wednesday" ends as "Wednesday". Saying the same day again explains and
    // corrects nothing, so "Friday, wait no, Friday is the team lunch" stays.
    const char* expected;
};

// The reference cases of spoken self-corrections, as the language-model pass sees them.
const CorrectionCase correctionCases[] = {
    {"'no wait' between two days",
     "On Wednesday, no wait, Thursday, we're moving Command Mode into the dev branch.",
     "On Thursday, we're moving Command Mode into the dev branch."},
    {"'actually' between two numbers", "Let's meet at five, actually six on Tuesday.",
     "Let's meet at six on Tuesday."},
    {"'I mean' between two names", "Send it to Tobin, I mean Bram.", "Send it to Bram."},
    {"a time said twice", "Meet at four, five o'clock.", "Meet at five o'clock."},
    {"a real list stays a list", "Pick a time at four, five, or six.",
     "Pick a time at four, five, or six."},
    {"'actually' that fixes nothing stays", "It's good, actually. I actually think so.",
     "It's good, actually. I actually think so."},
    {"'no wait' with no commas", "On Wednesday no wait Thursday we're moving the code.",
     "On Thursday we're moving the code."},
    {"'no wait' with no commas and a long clause",
     "On Wednesday no wait Thursday we're moving the code into the main branch.",
     "On Thursday we're moving the code into the main branch."},
    {"a long clause after 'actually' isn't a fix",
     "I'm free Friday, actually I think we should all go out for dinner together.",
     "I'm free Friday, actually I think we should all go out for dinner together."},
    {"'no wait' as a noun, a repeated 'at' after it",
     "We got to the restaurant at six and there was no wait at all.",
     "We got to the restaurant at six and there was no wait at all."},
    {"'no wait' as a noun, a repeated 'to' after it",
     "I went to the DMV and there was no wait to get in.",
     "I went to the DMV and there was no wait to get in."},
    {"'no wait' as a noun, a day on each side",
     "Saturday at the Apple Store there was no wait, Sunday was packed.",
     "Saturday at the Apple Store there was no wait, Sunday was packed."},
    {"'no wait' as a noun, a name on each side",
     "When I called Norbeck there was no wait, Rosalind picked up right away.",
     "When I called Norbeck there was no wait, Rosalind picked up right away."},
    {"the same day again is an explanation",
     "Let's meet Friday, wait no, Friday is the team lunch so how about Monday.",
     "Let's meet Friday, wait no, Friday is the team lunch so how about Monday."},
    {"a filler between the two days", "We'll ship it Friday um no wait Monday.",
     "We'll ship it Monday."},
    {"a filler with commas", "On Wednesday, um, no wait, Thursday, we meet.",
     "On Thursday, we meet."},
    {"two numbers with no commas", "Set it to five no wait six percent.", "Set it to six percent."},
    {"a two-word place is replaced whole", "Meet at Maple Table no wait Blue Heron at 6.",
     "Meet at Blue Heron at 6."},
    {"a two-word name is replaced whole", "Send it to Tobin Calder no wait Bram Whitlow.",
     "Send it to Bram Whitlow."},
    {"a two-word number is replaced whole", "It costs twenty five no wait thirty dollars.",
     "It costs thirty dollars."},
    {"'oh no wait'", "Meet Wednesday oh no wait Thursday.", "Meet Thursday."},
    {"'no no wait'", "Meet Wednesday no no wait Thursday.", "Meet Thursday."},
    {"a list of wait times stays", "Hold times: Monday no wait, Tuesday 40 minutes.",
     "Hold times: Monday no wait, Tuesday 40 minutes."},
    {"wait times by the hour stay", "Tried at 2 no wait, 4 was busy.",
     "Tried at 2 no wait, 4 was busy."},
    {"'had no wait' stays", "Disney had no wait Tuesday morning.",
     "Disney had no wait Tuesday morning."},
    {"only the last group of a phone number", "My number is 208 555 0142 no wait 0143.",
     "My number is 208 555 0143."},
    {"only the last digit of a code", "The code is 4 7 2 no wait 3.", "The code is 4 7 3."},
    {"a spelled hundred is one number", "It was two hundred no wait three hundred.",
     "It was three hundred."},
    {"a long clause after a name is a new sentence",
     "I'll send it to Tobin wait no Nadia wants to review it first before it goes out.",
     "I'll send it to Tobin wait no Nadia wants to review it first before it goes out."},
    {"a name before the place stays", "Tell Mom Maple Table no wait Blue Heron.",
     "Tell Mom Blue Heron."},
    {"'wait no, one more thing' isn't a fix", "Call me at 5, wait no, one more thing.",
     "Call me at 5, wait no, one more thing."},
    {"'oh' after the cue", "Meet Friday no wait oh Monday.", "Meet Monday."},
    {"a whole place name", "I'm driving to Port Alder City no wait Ravensby tomorrow.",
     "I'm driving to Ravensby tomorrow."},
    {"a whole three-word name", "Send it to Tobin Anselm Calder no wait Bram.", "Send it to Bram."},
    {"a whole phone number said again", "My number is 208 555 0142 no wait 208 555 0143.",
     "My number is 208 555 0143."},
    {"a different whole phone number", "Call 208 555 0142 no wait 801 555 0143.",
     "Call 801 555 0143."},
    {"a spelled number goes whole", "It was two hundred fifty no wait three hundred dollars.",
     "It was three hundred dollars."},
    {"fifteen hundred", "It was fifteen hundred no wait sixteen hundred dollars.",
     "It was sixteen hundred dollars."},
    {"a spelled year", "The year was twenty twenty five no wait twenty twenty six.",
     "The year was twenty twenty six."},
    {"a comma and the number one", "We need two, wait no, one chair.", "We need one chair."},
    {"ninety and eighty are numbers", "It was ninety no wait eighty.", "It was eighty."},
    {"'sorry I mean' with a comma", "Meet Friday, sorry I mean Monday.", "Meet Monday."},
    {"'sorry I mean' with no comma", "Meet Friday sorry I mean Monday.", "Meet Monday."},
    {"'sorry' with no comma", "Meet Friday sorry Monday.", "Meet Monday."},
    {"'sorry,' with no comma before", "Meet Friday sorry, Monday.", "Meet Monday."},
    {"'I mean' with no comma", "Call Tobin I mean Bram.", "Call Bram."},
    {"a number and 'sorry'", "It costs 40 sorry 50 dollars.", "It costs 50 dollars."},
    {"an apology, not a fix", "I'm sorry I mean it.", "I'm sorry I mean it."},
    {"an apology at the start", "Sorry I mean no offense.", "Sorry I mean no offense."},
    {"'I mean it'", "I said sorry, I mean it this time.", "I said sorry, I mean it this time."},
    {"sorry to a person", "I'm sorry Bram I can't come.", "I'm sorry Bram I can't come."},
    {"passing on an apology", "Tell Nadia sorry Tobin couldn't make it.",
     "Tell Nadia sorry Tobin couldn't make it."},
    {"passing on an apology to Mom", "Tell Mom sorry Dad is late.", "Tell Mom sorry Dad is late."},
    {"a plain 'sorry' never swaps names", "I'm meeting Osric sorry Ezra at noon.",
     "I'm meeting Osric sorry Ezra at noon."},
    {"'I mean' swaps names", "I'm meeting Osric I mean Ezra at noon.", "I'm meeting Ezra at noon."},
    {"an apology between two names", "Hey Tobin sorry Bram is sick today.",
     "Hey Tobin sorry Bram is sick today."},
    {"an apology to Mom", "Love you Mom sorry Dad says hi too.",
     "Love you Mom sorry Dad says hi too."},
    {"a time without a colon goes whole", "Meet at 7 45 no wait 8.", "Meet at 8."},
    {"a time with 'sorry'", "Meet at 6 30 sorry 7.", "Meet at 7."},
    {"a two-word number goes whole for one word", "I owe you twenty five no wait six dollars.",
     "I owe you six dollars."},
    {"seven forty five to seven fifty", "The flight is at seven forty five no wait fifty.",
     "The flight is at seven fifty."},
    {"a word in capitals stays", "Meeting with the CEO Tobin no wait Bram.",
     "Meeting with the CEO Bram."},
    {"a place at the start stays as said", "Port Alder City no wait Ravensby is closer.",
     "Port Alder City no wait Ravensby is closer."},
    {"a place at the start, two words", "Maple Table no wait Blue Heron tonight.",
     "Maple Table no wait Blue Heron tonight."},
    {"a verb at the start", "Call Tobin no wait Bram.", "Call Bram."},
    {"a chain ends at its last step", "Monday no wait Tuesday no wait Wednesday.", "Wednesday."},
    {"a number chain", "Meet at four no wait five no wait six.", "Meet at six."},
    {"the minutes change", "Meet at seven thirty no wait forty five.", "Meet at seven forty five."},
    {"'I mean' adding a person", "I invited Tobin I mean Bram too.",
     "I invited Tobin I mean Bram too."},
    {"'I mean' explaining", "Let's do tomorrow I mean today is too busy.",
     "Let's do tomorrow I mean today is too busy."},
    {"'sorry' explaining", "I'll call you tomorrow sorry today was nuts.",
     "I'll call you tomorrow sorry today was nuts."},
    {"'I mean' runs on into a verb", "Hey Tobin I mean Bram will call you.",
     "Hey Tobin I mean Bram will call you."},
    {"'I mean' then a new thought", "I'll ask Bram I mean Nadia knows more.",
     "I'll ask Bram I mean Nadia knows more."},
    {"'I mean' and one more word", "Bring five I mean ten chairs.", "Bring ten chairs."},
    {"'I mean' and a short phrase", "By Friday I mean Monday at the latest.",
     "By Monday at the latest."},
    {"an apology with a comma", "Hey Tobin, sorry Bram is sick today.",
     "Hey Tobin, sorry Bram is sick today."},
    {"a new hour after a spelled time", "Let's meet at seven forty five no wait eight.",
     "Let's meet at eight."},
    {"digit minutes keep the hour", "Meet at 7 30 no wait 45.", "Meet at 7 45."},
    {"digit minutes keep the hour with I mean", "Meet at 10 30 I mean 45.", "Meet at 10 45."},
    {"cents keep the dollars", "It's $4 50 no wait 75.", "It's $4 75."},
    {"a two-digit new hour goes whole", "Meet at 7 45 no wait 10.", "Meet at 10."},
    {"spelled minutes keep a digit hour", "Meet at 7 30 no wait fifty.", "Meet at 7 fifty."},
    {"two spelled minute words keep a digit hour", "Meet at 7 30 no wait forty five.",
     "Meet at 7 forty five."},
    {"a day, part of the day and a time", "Meet Monday I mean Tuesday morning at nine.",
     "Meet Tuesday morning at nine."},
    {"an acronym inside a company name goes with it", "We hired IT Solutions no wait ACME.",
     "We hired ACME."},
    {"a new hour with 'I mean'", "Dinner at six forty five I mean seven.", "Dinner at seven."},
    {"a company name in capitals goes whole", "We bank at US Bank no wait Chase.",
     "We bank at Chase."},
    {"a name then a verb", "You could ask Nadia I mean Tobin knows.",
     "You could ask Nadia I mean Tobin knows."},
    {"a day then a part of the day", "Meet Friday I mean Monday morning.", "Meet Monday morning."},
    {"'sorry I mean that'", "I'm so sorry I mean that.", "I'm so sorry I mean that."},
    {"no comma, not the same kind of word", "It was a good day I mean a great day.",
     "It was a good day I mean a great day."},
    {"a name at the very start can't be told from a capital, so it stays", "Netflix no wait Hulu.",
     "Netflix no wait Hulu."},
    {"a comma 'wait no' with a long clause stays",
     "I'll send it to Tobin, wait no, Nadia wants to review it first before it goes out.",
     "I'll send it to Tobin, wait no, Nadia wants to review it first before it goes out."},
    {"a full stop 'no wait' with a long clause stays",
     "We meet Wednesday. No wait, Thursday works better for the whole team.",
     "We meet Wednesday. No wait, Thursday works better for the whole team."},
    {"a filler after the cue", "Book it for Friday no wait um Monday.", "Book it for Monday."},
    {"a filler after the cue, with commas", "Book it for Friday, no wait, uh, Monday.",
     "Book it for Monday."},
    {"'wait no one' isn't a fix", "I was on hold for 20 wait no one ever picked up.",
     "I was on hold for 20 wait no one ever picked up."},
    {"'no wait' that isn't a fix stays", "There was no wait at the restaurant on Friday.",
     "There was no wait at the restaurant on Friday."},
    {"'no wait' before a plain word stays", "We went Friday and there was no wait at all.",
     "We went Friday and there was no wait at all."},
    {"'?!' ends the sentence, so the name starts it", "Wow!? Tobin, I mean Bram.",
     "Wow!? Tobin, I mean Bram."},
    {"a line break just before the cue", "Done. Meet Friday\n, actually Monday.",
     "Done. Meet Monday."},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CorrectionCase. Without it a failing row would be printed as the raw bytes of three pointers.
void PrintTo(const CorrectionCase& c, std::ostream* out) {
    *out << c.label;
}

// TextStageTest is already a gtest fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class SpokenCorrectionsReference : public TextStageTest,
                                   public testing::WithParamInterface<CorrectionCase> {};

TEST_P(SpokenCorrectionsReference, KeepsWhatWasMeant) {
    // Uses default options, so a change to the defaults of TextOptions can change what these rows
    // test.
    EXPECT_EQ(correctBeforePolish(qs(GetParam().input), TextOptions{}), qs(GetParam().expected))
        << GetParam().label;
}

// gtest wants different names for the tests of one suite, so give a new row a label of its own.
INSTANTIATE_TEST_SUITE_P(ReferenceCases, SpokenCorrectionsReference,
                         testing::ValuesIn(correctionCases), NamedBy<&CorrectionCase::label>());

// Two times in a row can be a correction with no cue word at all: in "four, five o'clock" the
// comma and the "o'clock" are enough, and the first time goes. "Bring four, five chairs" has the
// same shape but no time, so it stays, and so does a list that goes on with "or six".
TEST(SpokenCorrections, TimeRepeatsAndListsOfTimes) {
    // A bare "no" is a weak cue: with commas, "four, no, five" is a swap, but "four no five and
    // six" without them is not. "Noon" counts as a time beside "one", and times with a colon are
    // replaced whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Meet at four, five o'clock.", "Meet at five o'clock."},
        {"Pick a time at four, five, or six.", "Pick a time at four, five, or six."},
        {"Call me at 4, 5 pm.", "Call me at 5 pm."},
        {"Meet at four, no, five.", "Meet at five."},
        {"Meet at 10:30 oops 11:15 then.", "Meet at 11:15 then."},
        {"Be there by noon... one.", "Be there by one."},
        {"Free at four no five and six.", "Free at four no five and six."},
        {"Bring four, five chairs.", "Bring four, five chairs."}};
    // Calls the correction step by itself, so a failure here but not in the reference table points
    // to this step and not to what runs around it.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(applySpokenCorrections(qs(input)), qs(expected)) << input;
}

// The odd spaces and the line break are the point of this text. With nothing to correct, the words
// must not be split and joined again, as that would lose them.
TEST(SpokenCorrections, TextWithoutACueComesBackByteForByte) {
    const QString text = u"  Nothing to fix here,\n just words.  "_s;
    EXPECT_EQ(applyCorrections(text), text);
}

// The number of cues handled in one text is capped, and what lies past the cap must stay readable
// as spoken, with neither the cue nor the days around it lost.
TEST(SpokenCorrections, HandleAtMostEightCues) {
    QString said = u"Meet Monday"_s;
    // Ten days, so ten cues, two over the cap. Neighbouring days always differ, because the same
    // day said again counts as an explanation and would stop the chain early. The eighth entry is
    // Tuesday, which is why the result starts with it: Monday and the seven days after it have
    // each been replaced in turn, leaving Wednesday and Thursday with their cues.
    const char* days[] = {"Tuesday", "Wednesday", "Thursday", "Friday",    "Saturday",
                          "Sunday",  "Monday",    "Tuesday",  "Wednesday", "Thursday"};
    for (const char* day : days)
        said += u" no wait "_s + qs(day);
    said += u"."_s;
    // Eight cues are handled; the last two stay as spoken.
    EXPECT_EQ(applyCorrections(said), u"Meet Tuesday no wait Wednesday no wait Thursday."_s);
}

// A name needs a stronger cue than a day or a number does. "Meet Friday sorry Monday" is a swap in
// the table above, but "sorry" between two names is often an apology, as in "Hey Tobin sorry Bram
// is sick today", and swapping there would drop the person spoken to.
TEST(SpokenCorrections, NamesSwapOnlyWithIMeanOrNoWait) {
    // "Loop" also has a capital, but it opens the sentence and is not part of the name, so it
    // stays.
    EXPECT_EQ(applyCorrections(u"Loop in Marketing I mean Sales."_s), u"Loop in Sales."_s);
    EXPECT_EQ(applyCorrections(u"Loop in Marketing no wait Sales."_s), u"Loop in Sales."_s);
    // The same words as in the two checks above except for the cue, so the cue alone makes the
    // difference.
    EXPECT_EQ(applyCorrections(u"Loop in Marketing sorry Sales."_s),
              u"Loop in Marketing sorry Sales."_s);
}

} // namespace

/*
 * Pins down how the Polisher functions read numbers out of dictated and written text and decide
 * whether a rewrite kept them. numberValues gives a text's numbers as decimal strings in the order
 * they appear. numbersMatch takes what was said and what was written, with a flag that loosens the
 * comparison for speech that corrects itself. correctsANumber works on the result of comparable
 * rather than on raw text. The larger tests run over tables of rows, and a failing row prints its
 * text.
 */
#include "Text/SpokenNumbers.h"
#include "Text/WordCompare.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Values carry no separators, leading zeros or units: "1,000" gives 1000 and "007" gives 7. A
// decimal point splits a number, so "3.5" gives 3 and 5 just as "three point five" does, while the
// zero minutes of "3:00" are dropped. "twenty twelve" stays two values because twenty can only
// take a single digit after it.
TEST(SpokenNumbers, ReadsSpokenAndWrittenNumbersAlike) {
    const struct {
        QString text;
        QStringList values;
    } rows[] = {
        {u"the deadline is december first two thousand twenty seven"_s, {"1", "2027"}},
        {u"The deadline is December 1, 2027."_s, {"1", "2027"}},
        {u"my number is five five five two one o one two three four"_s,
         {"5", "5", "5", "2", "1", "0", "1", "2", "3", "4"}},
        {u"My number is 555-210-1234."_s, {"555", "210", "1234"}},
        {u"rates went up three point five percent"_s, {"3", "5"}},
        {u"Rates went up 3.5%."_s, {"3", "5"}},
        {u"let's meet at three o'clock"_s, {"3"}},
        {u"Let's meet at 3:00."_s, {"3"}},
        {u"a hundred"_s, {"100"}},
        {u"thousand"_s, {"1000"}},
        {u"one hundred and five"_s, {"105"}},
        {u"twenty twelve"_s, {"20", "12"}},
        {u"two thousand five"_s, {"2005"}},
        {u"one hundred five"_s, {"105"}},
        {u"twenty and five"_s, {"20", "5"}},
        {u"the o five train"_s, {"5"}},
        {u"the 21st"_s, {"21"}},
        {u"1,000"_s, {"1000"}},
        {u"two million three hundred thousand"_s, {"2300000"}},
        {u"code 007"_s, {"7"}},
        {u"no numbers here"_s, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Polisher::numberValues(row.text), row.values) << row.text.toStdString();
}

// Digits that no machine integer holds are compared as the digits they are.
TEST(SpokenNumbers, LongRunsOfDigitsCompareExactly) {
    // At 25 digits this is past the range of a 64-bit integer, which ends at 20 digits.
    const QString long25 = u"1234567890123456789012345"_s;
    EXPECT_EQ(Polisher::numberValues(u"order "_s + long25), QStringList{long25});
    // 400 nines are past the range of a double too, so a detour through floating point would give
    // infinity here.
    EXPECT_EQ(Polisher::numberValues(QString(400, u'9')), QStringList{QString(400, u'9')});
    EXPECT_TRUE(Polisher::numbersMatch(u"ref "_s + long25, u"Ref "_s + long25 + u'.', false));
    EXPECT_FALSE(
        Polisher::numbersMatch(u"ref "_s + long25, u"Ref 1234567890123456789012346."_s, false))
        << "two long numbers that differ in the last digit are different numbers";
    // The spoken side reads as twenty one-digit values and the written side as one value of twenty
    // digits, so a match cannot depend on how the digits are grouped.
    EXPECT_TRUE(Polisher::numbersMatch(
        u"card one two three four five six seven eight nine zero one two three four five six "
        "seven eight nine zero"_s,
        u"Card 12345678901234567890."_s, false));
    // Each further "hundred" multiplies the same number, so the chain must stay one value however
    // large it grows. Just the count is checked.
    const QString manyHundreds = u"one"_s + QString(u" hundred"_s).repeated(200);
    EXPECT_EQ(Polisher::numberValues(manyHundreds).size(), 1);
}

// List markers may appear without having been said: "First, ... then" matches "1." and "2.".
TEST(SpokenNumbers, MatchesWrittenForms) {
    const struct {
        QString said;
        QString wrote;
        // When set, spoken numbers may be missing from the written text. 15 can be picked from
        // 12345 in order and passes, 51 cannot and fails, yet whole numbers may change places, as
        // 7 and 12 do.
        bool corrected;
        bool match;
    } rows[] = {
        {u"meet at nine thirty"_s, u"Meet at 9:30."_s, false, true},
        {u"it took thirty minutes"_s, u"It took a while."_s, false, false},
        {u"my number is five five five two one o one two three four"_s,
         u"My number is 555-210-1234."_s, false, true},
        {u"First, fix the tests, then run them."_s, u"1. Fix the tests\n2. Run them"_s, false,
         true},
        {u"at four actually five"_s, u"At 5."_s, true, true},
        {u"at four actually five"_s, u"At 5."_s, false, false},
        {u"send 12345 by friday"_s, u"Send 15 by Friday."_s, true, true},
        {u"send 12345 by friday"_s, u"Send 51 by Friday."_s, true, false},
        {u"room twelve at three actually seven"_s, u"At 7, room 12."_s, true, true},
        {u"Um, first fix the tests, then run them."_s, u"1. Fix the tests\n2. Run them"_s, false,
         true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Polisher::numbersMatch(row.said, row.wrote, row.corrected), row.match)
            << row.said.toStdString() << " / " << row.wrote.toStdString();
}

TEST(SpokenNumbers, CorrectionOfANumberNeedsNumbersOnBothSides) {
    EXPECT_TRUE(Polisher::correctsANumber(Polisher::comparable(u"at four actually five"_s)));
    EXPECT_FALSE(
        Polisher::correctsANumber(Polisher::comparable(u"at four actually the library"_s)));
    EXPECT_FALSE(Polisher::correctsANumber(
        Polisher::comparable(u"at four we will all meet the whole team there actually five"_s)))
        << "a number more than eight words before the cue is not the one corrected";
    // Seven words stand between "four" and the cue, so "four" is the eighth word back and just
    // within reach.
    EXPECT_TRUE(Polisher::correctsANumber(
        Polisher::comparable(u"at four we will all meet the team there actually five"_s)));
    EXPECT_FALSE(
        Polisher::correctsANumber(Polisher::comparable(u"at four actually we will meet at five"_s)))
        << "the new number must follow within three words";
}

} // namespace

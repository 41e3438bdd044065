/*
 * Pins down how transcripts are scored, using tables of inputs and expected results. Normalizing
 * turns text into lower-case words with numbers spelled out, and the error count compares two
 * texts after that step, so case, punctuation and the way a number is written cost nothing.
 */
#include "Tools/BenchScoring.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Skipping empty parts makes an empty text an empty list rather than a list with one empty word.
QStringList words(const char* text) {
    return QString(text).split(' ', Qt::SkipEmptyParts);
}

TEST(BenchNormalize, ReferencesBecomeScoringWords) {
    // Three digits with a zero in the middle use oh, four digits are read one by one, and 0345
    // loses its leading zero. The twenty nines exceed 64 bits and stay as digits.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"It’s 50% done at 3:30", "it's fifty percent done at three thirty"},
        {"OK, the API returns 404.", "okay the api returns four oh four"},
        {"Thursday's meeting—moved", "thursday's meeting moved"},
        {"The year 2025", "the year two zero two five"},
        {"room 101", "room one oh one"},
        {"room 345", "room three forty five"},
        {"10:05", "ten five"},
        {"3rd", "3rd"},
        {"007 and 0345 and 05", "oh oh seven and three forty five and five"},
        {"well-known 'quoted' don't", "well known quoted don't"},
        {"''' -- ...", ""},
        {"\u00c9COLE \u0130stanbul stra\u00dfe", "\u00e9cole i\u0307stanbul stra\u00dfe"},
        {"99999999999999999999", "99999999999999999999"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(Bench::normalize(item.text), words(item.expected)) << item.text;
}

TEST(BenchSpell, NumbersAreReadAsDigitsAreSpoken) {
    // Hundreds are named by their digit alone and zeros are dropped, so 305 gives three five; the
    // oh in 404 above comes from normalizing. From 1000 on, each digit is read.
    const struct {
        std::uint64_t n;
        const char* expected;
    } cases[] = {
        {0, "zero"},
        {7, "seven"},
        {19, "nineteen"},
        {20, "twenty"},
        {45, "forty five"},
        {70, "seventy"},
        {100, "one"},
        {110, "one ten"},
        {300, "three"},
        {305, "three five"},
        {345, "three forty five"},
        {999, "nine ninety nine"},
        {1000, "one zero zero zero"},
        {2025, "two zero two five"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(Bench::spell(item.n), words(item.expected)) << item.n;
}

TEST(BenchWordErrors, CountEditsAgainstTheReferenceWords) {
    // The first number counts inserted, dropped and replaced words, the second the reference
    // words. Errors can exceed the words: against an empty reference, two heard words give 2 and
    // 0. Swapped words earn no discount, hence 4 for the reversed letters.
    const struct {
        const char* ref;
        const char* hyp;
        int errors;
        int words;
    } cases[] = {
        {"Can you send me the report?", "can you send me the report", 0, 6},
        {"It’s done, OK?", "it's done okay", 0, 3},
        {"send the report", "send report", 1, 3},
        {"send the report", "send the big report", 1, 3},
        {"send the report", "sent the report", 1, 3},
        {"send the report", "", 3, 3},
        {"a b c d", "d c b a", 4, 4},
        {"...", "two words", 2, 0},
        {"", "", 0, 0},
        // The same letters written decomposed are the same word.
        {"café", "cafe\u0301", 0, 1},
    };
    for (const auto& item : cases)
        EXPECT_EQ(Bench::wordErrors(item.ref, item.hyp), std::pair(item.errors, item.words))
            << item.ref << " / " << item.hyp;
}

} // namespace

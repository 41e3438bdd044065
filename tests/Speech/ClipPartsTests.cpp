/*
 * Checks how a clip at 16,000 samples a second is trimmed of digital silence at its end, split
 * into overlapping parts, and put back together as one list of words. A part has two ranges:
 * `begin` to `end` is what it hears, `ownBegin` to `ownEnd` is what it answers for, and the own
 * ranges tile the clip. `join` rests on that: the overlap lets both sides hear the words at a cut,
 * and ownership helps to decide which copy stays.
 */
#include "Speech/ClipParts.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Speech::ClipParts;

namespace {

// Loud noise-like sound, silent over [gapFrom, gapTo) samples.
std::vector<float> loudWithGap(std::size_t count, std::size_t gapFrom, std::size_t gapTo) {
    std::vector<float> samples(count);
    // The multiplier scatters the values over -0.5 to 0.495: sample 0 gives -0.5, sample 1 gives
    // 119 / 200 - 0.5 = 0.095. Equal bounds, such as 0 and 0, make no gap.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = (i >= gapFrom && i < gapTo) ? 0.0f : ((i * 7919) % 200) / 200.0f - 0.5f;
    return samples;
}

TEST(ClipParts, DigitalSilenceAtTheEndIsHeardForAFifthOfASecondOnly) {
    struct Case {
        std::size_t sound;
        std::size_t zeros;
        float last; // the sound's last sample
        std::size_t heard;
    };
    // At most 3,200 zeros are kept after the last sound. A last sample of 1e-6 still counts as
    // sound: taken for silence, it would give 15,999 + 3,200 = 19,199.
    const std::vector<Case> cases{
        {16000, 0, 0.5f, 16000},
        {16000, 3200, 0.5f, 19200},
        {16000, 3201, 0.5f, 19200},
        {16000, 8000, 0.5f, 19200},
        {16000, 8000, 1e-6f, 19200},
        {0, 8000, 0.0f, 3200},
        {0, 0, 0.0f, 0},
    };
    for (const auto& c : cases) {
        std::vector<float> samples(c.sound, 0.5f);
        if (!samples.empty())
            samples.back() = c.last;
        samples.resize(c.sound + c.zeros, 0.0f);
        EXPECT_EQ(heardLength(samples), c.heard) << c.sound << " + " << c.zeros << " zeros";
    }
}

TEST(ClipParts, SplitsIntoEvenSharesOfAtLeastTwoSecondsThatTileTheClip) {
    struct Case {
        std::size_t samples;
        int most;
        std::size_t parts;
    };
    // Two seconds are 32,000 samples, so 112,000 has room for three parts though four are allowed,
    // and 63,999 for one. A limit of 0 still gives one part.
    const std::vector<Case> cases{
        {0, 2, 1},      {63999, 2, 1},  {64000, 2, 2},  {64000, 1, 1},
        {112000, 4, 3}, {240000, 2, 2}, {240000, 0, 1},
    };
    for (const auto& c : cases) {
        const auto samples = loudWithGap(c.samples, 0, 0);
        const auto parts = split(samples, c.most);
        ASSERT_EQ(parts.size(), c.parts) << c.samples << " samples, at most " << c.most;
        EXPECT_EQ(parts.front().begin, 0u);
        EXPECT_EQ(parts.front().ownBegin, 0u);
        EXPECT_EQ(parts.back().end, c.samples);
        EXPECT_EQ(parts.back().ownEnd, c.samples);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (k > 0) {
                EXPECT_EQ(parts[k].ownBegin, parts[k - 1].ownEnd);
                EXPECT_EQ(parts[k].begin, parts[k].ownBegin - 5600) << "0.35 s before its own";
                EXPECT_EQ(parts[k - 1].end, parts[k - 1].ownEnd + 5600) << "0.35 s after its own";
            }
            if (c.parts > 1) {
                // Cuts move off the even places, so the shares are not equal. Half an even share
                // is the floor: 18,666 samples for 112,000 in three parts.
                EXPECT_GE(parts[k].ownEnd - parts[k].ownBegin, c.samples / c.parts / 2);
            }
        }
    }
}

TEST(ClipParts, CutsFallInTheQuietestMomentWithinReachOfTheEvenPlace) {
    // 4.8 s: the even place is 2.4 s (38,400), and the cut may move 0.3 s either way.
    struct Case {
        std::size_t gapFrom;
        std::size_t gapTo;
        std::size_t cutFrom;
        std::size_t cutTo;
    };
    const std::vector<Case> cases{
        {36800, 37440, 36800, 37440}, // a pause 0.1 s early
        {42880, 43200, 42880, 43200}, // a short pause 0.28 s late
        {44800, 46400, 33600, 43200}, // a pause out of reach: somewhere within reach
    };
    for (const auto& c : cases) {
        const auto parts = split(loudWithGap(76800, c.gapFrom, c.gapTo), 2);
        ASSERT_EQ(parts.size(), 2u);
        // The second part's `ownBegin` is the cut itself. Its reach runs from 38,400 - 4,800 =
        // 33,600 to 43,200, which are the bounds for the gap that lies outside it.
        EXPECT_GE(parts[1].ownBegin, c.cutFrom) << "gap at " << c.gapFrom;
        EXPECT_LT(parts[1].ownBegin, c.cutTo) << "gap at " << c.gapFrom;
    }
}

Part part(double begin, double end, double ownBegin, double ownEnd) {
    const auto at = [](double seconds) {
        return std::size_t(seconds * 16000);
    };
    return {at(begin), at(end), at(ownBegin), at(ownEnd)};
}

QStringList texts(const std::vector<Word>& words) {
    QStringList joined;
    for (const auto& word : words)
        joined << word.text;
    return joined;
}

TEST(ClipParts, JoinsPartsWithoutLosingOrRepeatingAWord) {
    // The cut is at 1.2 s and each part hears 0.35 s past it, so both hear the stretch from 0.85 s
    // to 1.55 s.
    const std::vector<Part> parts{part(0, 1.55, 0, 1.2), part(0.85, 2.5, 1.2, 2.5)};
    struct Case {
        const char* name;
        std::vector<Word> left;  // seconds in the clip
        std::vector<Word> right; // seconds from 0.85 s
        QStringList joined;
    };
    // Times on the right need 0.85 s added. In the second case "report" has its middle at 1.15 s,
    // before the cut, and stays, while "too" at 1.4 s goes. On the right, "import" runs from 1.0 s
    // to 1.3 s, so its middle is before the cut and it goes; "to" at 1.425 s stays.
    const std::vector<Case> cases{
        {"both parts heard the words at the seam alike: joined at the one nearest the cut",
         {{"send", 0.5, 0.85, 0.9f}, {"the", 0.85, 0.95, 0.9f}, {"report", 0.95, 1.4, 0.9f}},
         {{"a", 0.05, 0.15, 0.5f}, {"report", 0.16, 0.56, 0.8f}, {"to", 0.6, 0.7, 0.9f}},
         {"send", "the", "report", "to"}},
        {"the parts disagree: each keeps the words whose middle it owns",
         {{"send", 0.5, 0.9, 0.9f}, {"report", 1.0, 1.3, 0.9f}, {"too", 1.3, 1.5, 0.4f}},
         {{"import", 0.15, 0.45, 0.5f}, {"to", 0.45, 0.7, 0.9f}},
         {"send", "report", "to"}},
        {"a word heard in one part only is kept once",
         {{"send", 0.5, 0.9, 0.9f}},
         {{"report", 0.3, 0.6, 0.9f}},
         {"send", "report"}},
        {"a silent part adds nothing", {}, {{"report", 0.3, 0.6, 0.9f}}, {"report"}},
    };
    for (const auto& c : cases) {
        const auto joined = join(parts, {c.left, c.right});
        EXPECT_EQ(texts(joined), c.joined) << c.name;
        for (std::size_t i = 1; i < joined.size(); ++i)
            EXPECT_GE(joined[i].start, joined[i - 1].start) << c.name;
    }
}

TEST(ClipParts, JoinedWordsKeepTheClipsTimes) {
    const std::vector<Part> parts{part(0, 1.55, 0, 1.2), part(0.85, 2.5, 1.2, 2.5)};
    const auto joined = join(parts, {{{"send", 0.5, 0.9, 0.7f}}, {{"later", 1.5, 1.65, 0.6f}}});
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0], (Word{"send", 0.5, 0.9, 0.7f}));
    EXPECT_DOUBLE_EQ(joined[1].start, 2.35);
    EXPECT_DOUBLE_EQ(joined[1].end, 2.5) << "a word ending at the clip's end stays";
    EXPECT_FLOAT_EQ(joined[1].posterior, 0.6f);
}

} // namespace

/*
 * Splits long dictated text into chunks and checks where the cuts fall, mostly by counting the
 * words of each chunk. The inputs are built from sentences of known length, so an expected count
 * tells which sentence a cut came after. Chunks end at sentence ends, or at commas when a sentence
 * runs on, and the word limits decide when a less natural cut is taken or a short tail is joined
 * on.
 */
#include "Text/PolishChunks.h"
#include "Text/WordCompare.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString copies(const QString& piece, int count, const QString& separator = u" "_s) {
    QStringList pieces;
    for (int i = 0; i < count; ++i)
        pieces << piece;
    return pieces.join(separator);
}

// Thirteen words: four copies make the 52 that the counts below keep showing. Changing its length
// changes those numbers.
const QString sentence =
    u"We should plan the trip to the lake sometime early next month together."_s;

std::vector<qsizetype> wordCounts(const QStringList& chunks) {
    std::vector<qsizetype> counts;
    for (const auto& chunk : chunks)
        counts.push_back(Polisher::wordList(chunk).size());
    return counts;
}

// Twelve sentences are 156 words, cut into three chunks of four sentences. Joining the chunks with
// a space must give the input back, so no word is lost or moved at a cut.
TEST(PolishChunks, CutsAtSentenceEndsIntoEvenChunks) {
    const QString text = copies(sentence, 12);
    const QStringList chunks = Polisher::chunks(text);
    EXPECT_EQ(wordCounts(chunks), (std::vector<qsizetype>{52, 52, 52}));
    EXPECT_EQ(chunks.join(u' '), text);
}

// Sixteen clauses of nine words: two chunks take five clauses each, and the last takes six (54
// words) so that no nine-word tail is left alone.
TEST(PolishChunks, CutsARunOnSentenceAtItsCommas) {
    const QString text =
        copies(u"we went to the store and bought some bread"_s, 16, u", "_s) + u'.';
    EXPECT_EQ(wordCounts(Polisher::chunks(text)), (std::vector<qsizetype>{45, 45, 54}));
}

TEST(PolishChunks, ATinyLastChunkJoinsOnlyWithinTheLimit) {
    // 104 words and a tail of 8: the tail joins the second chunk, 52 + 8 = 60.
    EXPECT_EQ(wordCounts(Polisher::chunks(copies(sentence, 8) +
                                          u" Thanks so much for all of it today."_s)),
              (std::vector<qsizetype>{52, 60}));
    const QString fifteen =
        u" We will drive home along the coast road and stop for dinner on the way."_s;
    // Fifteen words are enough to stand as a chunk, so nothing is joined.
    EXPECT_EQ(wordCounts(Polisher::chunks(copies(sentence, 8) + fifteen)),
              (std::vector<qsizetype>{52, 52, 15}));
    // 118 words and a tail of 10: joined they would be 128, over the limit, so the tiny tail stays
    // alone.
    const QString full = copies(u"alpha"_s, 117) + u" end. This last short sentence has exactly "
                                                   "ten words in it."_s;
    EXPECT_EQ(wordCounts(Polisher::chunks(full)), (std::vector<qsizetype>{118, 10}));
}

// Below 90 words a chunk is not cut after a sentence of three words or fewer, before one of
// three words or fewer, or before one that carries on the one before.
TEST(PolishChunks, NoCutAroundShortOrCarryOnSentences) {
    // 52 words, enough for a cut to be due right where the middle part begins.
    const QString four = copies(sentence, 4);
    const struct {
        QString middle;
        QString notAChunkStart;
    } rows[] = {
        {u" I think so. We should only patch the necessary steps first."_s, u"We should only"_s},
        {u" Thanks so much."_s, u"Thanks so much"_s},
    };
    for (const auto& row : rows)
        for (const auto& chunk : Polisher::chunks(four + row.middle + u' ' + four))
            EXPECT_FALSE(chunk.startsWith(row.notAChunkStart)) << row.middle.toStdString();
    for (const char* start :
         {"And", "But", "So", "Because", "Or", "Then", "Which", "Cause", "Since"}) {
        const QString carryOn = qs(start) + u" we should plan the trip next month."_s;
        for (const auto& chunk : Polisher::chunks(four + u' ' + carryOn + u' ' + four))
            EXPECT_FALSE(chunk.startsWith(carryOn)) << start;
    }
}

// Past 89 words any cut will do, even before "And ...", but never before a correction.
TEST(PolishChunks, ALongChunkIsCutBeforeACarryOnButNotBeforeACorrection) {
    const QString carryOn = u" And then we should plan the trip to the lake next month."_s;
    // 52 words and three carry-ons of 12 make 88, still too few to cut before "And"; the fourth
    // makes 100, and the other four are 48.
    EXPECT_EQ(wordCounts(Polisher::chunks(copies(sentence, 4) + carryOn.repeated(8))),
              (std::vector<qsizetype>{100, 48}));
    const QString correction =
        u" No wait we should plan the trip to the river next month instead."_s;
    // The cut due at 100 words would fall before "No wait", so the 13-word correction is taken in
    // first: 113.
    EXPECT_EQ(wordCounts(Polisher::chunks(copies(sentence, 4) + carryOn.repeated(4) + correction +
                                          carryOn.repeated(4))),
              (std::vector<qsizetype>{113, 48}));
}

// With no sentence end or comma there is nowhere to cut, so the 130 words stay whole. Blank text
// gives no chunk at all, not an empty one.
TEST(PolishChunks, UnitOverTheLimitIsAChunkOfItsOwn) {
    const QString endless = copies(u"word"_s, 130);
    EXPECT_EQ(Polisher::chunks(endless), QStringList{endless});
    EXPECT_TRUE(Polisher::chunks(u"   "_s).isEmpty());
}

} // namespace

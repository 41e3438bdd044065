/*
 * Checks how a pronouncing dictionary is parsed from bytes and looked up by word. One untidy
 * fixture feeds the lookups, each compared with its exact phones; empty bytes and an unreadable
 * path are tried apart.
 */
#include "Speech/Linux/PronouncingDictionary.h"
#include "Speech/SpeechRecognition.h"

#include <gtest/gtest.h>

namespace {

using Speech::Linux::PronouncingDictionary;

// Out of order, a further pronunciation before the usual one, stray spaces and carriage
// returns, a word with no phones and a last line without its newline.
const QByteArray fixture = "zebra Z IY B R AH\n"
                           "read(2) R EH D\n"
                           "read R IY D\n"
                           "apple  AE P   AH L\r\n"
                           "\n"
                           "lonely\n"
                           "one's W AH N Z\n"
                           "ones W AH N Z";

TEST(PronouncingDictionary, FindsEachWordsUsualPronunciationWhereverItStands) {
    const PronouncingDictionary dictionary(fixture);
    // An empty list stands for a word not found: "zebr" and "zebras" fall just short of and just
    // past "zebra", so a match on a prefix alone would fail here.
    const std::vector<std::pair<QString, QStringList>> cases{
        {"zebra", {"Z", "IY", "B", "R", "AH"}},
        {"read", {"R", "IY", "D"}},
        {"apple", {"AE", "P", "AH", "L"}},
        {"one's", {"W", "AH", "N", "Z"}},
        {"ones", {"W", "AH", "N", "Z"}},
        {"lonely", {}},
        {"read(2)", {}},
        {"zebr", {}},
        {"zebras", {}},
        {"", {}},
    };
    for (const auto& [word, phones] : cases)
        EXPECT_EQ(dictionary.phonesOf(word), phones) << word.toStdString();
    // Seven fixture lines name a word; "read(2)" and the phoneless "lonely" are not counted, which
    // leaves five.
    EXPECT_EQ(dictionary.size(), 5u);
}

TEST(PronouncingDictionary, AnEmptyOrMissingFile) {
    EXPECT_TRUE(PronouncingDictionary(QByteArray()).phonesOf("a").isEmpty());
    EXPECT_THROW(PronouncingDictionary::read("/nonexistent/cmudict-en-us.dict"),
                 Speech::SpeechRecognition::Error);
}

} // namespace

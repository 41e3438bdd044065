/*
 * Runs synthesized speech and quiet clips through one voice detector and checks its per-chunk
 * marks, 1 for voice and 0 for none.
 */
#include "PocketsphinxFixture.h"
#include "Speech/Linux/SherpaSileroVad.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(SileroVoiceActivity, SpeechIsVoiceAndRoomToneIsNot) {
    QTemporaryDir dir;
    // Shared by all the clips, so the second voice's lead-in also shows that speech from the clip
    // before does not carry over.
    Speech::Linux::SherpaSileroVad detector;
    for (const QString voice : {"slt", "espeak"}) {
        auto clip = roomTone(8000);
        const auto speech = say(dir, "please call me back when you can", voice);
        clip.insert(clip.end(), speech.begin(), speech.end());

        const auto voiced = detector.process(clip);
        // The division rounds down: samples left over at the end that fill no chunk get no mark.
        EXPECT_EQ(voiced.size(), clip.size() / Speech::Linux::SherpaSileroVad::chunkSize);
        EXPECT_EQ(*std::max_element(voiced.begin(), voiced.end()), 1.0f) << voice.toStdString();
        // The lead-in of room tone is not speech.
        EXPECT_EQ(*std::max_element(voiced.begin(), voiced.begin() + 10), 0.0f);
    }

    for (const auto& quiet : {roomTone(32000), std::vector<float>(32000, 0.0f)}) {
        const auto chunks = detector.process(quiet);
        // Stops the test here, since max_element of an empty range gives an end iterator that must
        // not be dereferenced.
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(*std::max_element(chunks.begin(), chunks.end()), 0.0f);
    }
    EXPECT_TRUE(detector.process(std::vector<float>(100, 0.0f)).empty());
}

} // namespace

/*
 * Checks speech recognition and voice detection on audio made during the test by the flite and
 * espeak-ng programs, so both must be installed, as must the PocketSphinx model of the
 * distribution. Clips are mono float samples at 16000 a second, put together from synthesised
 * speech and faint noise. The recogniser tests share one loaded model, while the tests for missing
 * files and for voice detection make their own objects. Recognised text is judged by its word
 * error rate, not by equality, because a small slip is allowed.
 */
#include "Bench/Bench.h"
#include "Platform/Linux/PocketsphinxSpeech.h"
#include "Platform/Linux/SherpaSileroVad.h"
#include "SelfTests.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Platform::SpeechRecognition;

namespace {

const QString distributedModel = "/usr/share/pocketsphinx/model/en-us";

// A models folder laid out as the application keeps it, made of the distribution's files.
void linkModel(const QString& folder) {
    // Links take the place of copies, so a test can remove one from its own folder and leave the
    // installed model alone.
    QDir().mkpath(folder);
    for (const QString& name : {"en-us", "en-us.lm.bin", "cmudict-en-us.dict"})
        QFile::link(distributedModel + "/" + name, folder + "/" + name);
}

// Speech synthesised now: `voice` is a flite voice, or "espeak".
std::vector<float> say(const QTemporaryDir& dir, const QString& text, const QString& voice) {
    // The name comes from a hash of text and voice, so different clips in one folder do not
    // overwrite each other.
    const QString path = dir.filePath(QString("said-%1.wav").arg(qHash(text + voice)));
    QProcess synth;
    if (voice == "espeak")
        synth.start("espeak-ng", {"-v", "en-us", "-s", "140", "-w", path, text});
    else
        synth.start("flite", {"-voice", voice, "-t", text, "-o", path});
    // A program that could not be started also fails here, since waitForFinished() then returns
    // false.
    EXPECT_TRUE(synth.waitForFinished(30000)) << text.toStdString();
    return SelfTests::loadSamples(path);
}

// A second of the quiet room tone the tools put around clips.
std::vector<float> roomTone(std::size_t count) {
    // The constant 0.02 gives addNoise a signal to work on and is taken off again, which leaves
    // the noise, at a twentieth of its strength: a sample of 0.03 becomes 0.01 * 0.05 = 0.0005.
    // `count` sets the length, 16000 being one second.
    auto tone = Bench::addNoise(std::vector<float>(count, 0.02f), 0, 7);
    for (float& sample : tone)
        sample = (sample - 0.02f) * 0.05f;
    return tone;
}

// Keeps one recogniser for the suite, so the model is loaded once and not for each test.
class PocketsphinxSpeechTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        linkModel(folder->filePath("en-us-v2"));
        package = std::make_unique<Platform::Linux::PocketsphinxSpeech>();
        recognizer = package->makeRecognizer();
        recognizer->initialize(
            package->loadModels(folder->filePath("en-us-v2"), SpeechRecognition::ModelVersion::v2));
    }
    static void TearDownTestSuite() {
        // Taken down in the reverse of the order they were made: the recogniser came from the
        // package, and its model was read through the links in the folder.
        recognizer.reset();
        package.reset();
        folder.reset();
    }

    static SpeechRecognition::Transcription hear(const std::vector<float>& samples) {
        // A new decoder state for each clip keeps what was heard in one from affecting the next.
        const auto state = recognizer->makeDecoderState(2);
        return recognizer->transcribe(samples, *state, std::nullopt);
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline std::unique_ptr<Platform::Linux::PocketsphinxSpeech> package;
    static inline std::shared_ptr<SpeechRecognition::Recognizer> recognizer;
};

// Word errors (substitutions, insertions, deletions) over the reference's word count.
double wordErrorRate(const QString& reference, const QString& heard) {
    // Counts the fewest edits between the two word lists with a single row: after step i, row[j]
    // is the cost of turning the first i reference words into the first j heard. "send a report
    // now" against "send the report" costs one substitution and one insertion, 2 / 3 = 0.67. The
    // reference must hold a word, as its count is the divisor, and many extra words can push the
    // rate above 1. Words must match exactly, so references are written in lower case without
    // punctuation.
    const QStringList want = reference.split(' ', Qt::SkipEmptyParts);
    const QStringList got = heard.split(' ', Qt::SkipEmptyParts);
    std::vector<int> row(got.size() + 1);
    for (int j = 0; j <= got.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= want.size(); ++i) {
        // Holds the value of the previous row one column to the left, which the loop has already
        // overwritten in `row`; `above` saves the next one in time.
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= got.size(); ++j) {
            const int above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (want[i - 1] == got[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return static_cast<double>(row[got.size()]) / want.size();
}

TEST_F(PocketsphinxSpeechTest, RecognisesSynthesisedSentences) {
    struct Case {
        QString voice;
        QString text;
        double worstErrorRate;
    };
    // The sentences have seven words each, so 0.2 allows one error (1 / 7 = 0.14) but not two
    // (0.29).
    const std::vector<Case> cases{
        {"slt", "please send the report to my manager", 0.2},
        {"kal16", "the meeting starts at ten tomorrow morning", 0.2},
        {"rms", "can you call me back later today", 0.2},
    };
    for (const auto& c : cases) {
        const auto heard = hear(say(*folder, c.text, c.voice));
        EXPECT_LE(wordErrorRate(c.text, heard.text), c.worstErrorRate)
            << c.voice.toStdString() << " heard \"" << heard.text.toStdString() << "\"";
    }
}

TEST_F(PocketsphinxSpeechTest, WordsCarryTheirTimesAndTheirPosteriors) {
    // The clip is half a second of tone, the speech and a second of tone, so the speech ends at
    // (8000 + its samples) / 16000 seconds.
    auto samples = roomTone(8000);
    const auto speech = say(*folder, "send the report today", "slt");
    samples.insert(samples.end(), speech.begin(), speech.end());
    const auto silence = roomTone(16000);
    samples.insert(samples.end(), silence.begin(), silence.end());
    const double speechEnd = (8000.0 + speech.size()) / 16000;

    const auto heard = hear(samples);
    ASSERT_TRUE(heard.tokenTimings.has_value());
    ASSERT_FALSE(heard.tokenTimings->empty()) << heard.text.toStdString();
    QStringList words;
    double previousEnd = 0;
    for (const auto& token : *heard.tokenTimings) {
        words << token.token;
        // Words may touch but not overlap; the tiny margin is for rounding.
        EXPECT_GE(token.startTime, previousEnd - 1e-9) << token.token.toStdString();
        EXPECT_GT(token.endTime, token.startTime);
        EXPECT_GT(token.confidence, 0.0f);
        EXPECT_LE(token.confidence, 1.0f);
        previousEnd = token.endTime;
    }
    // The text must be the timed words joined by single blanks, so a pause or noise entry among
    // the timings would show here.
    EXPECT_EQ(words.join(QChar(32)), heard.text);
    // Times count from the start of the clip: the lead-in lasts 0.5 s, so a first word before 0.3
    // s would mean that they did not.
    EXPECT_GT(heard.tokenTimings->front().startTime, 0.3);
    EXPECT_NEAR(heard.tokenTimings->back().endTime, speechEnd, 0.35);
    EXPECT_GT(heard.confidence, 0.0f);
    EXPECT_LE(heard.confidence, 1.0f);
}

TEST_F(PocketsphinxSpeechTest, NothingIsHeardInRoomTone) {
    const auto heard = hear(roomTone(32000));
    EXPECT_EQ(heard.text, "");
    EXPECT_EQ(heard.confidence, 0.0f);
}

TEST(PocketsphinxModels, AFolderWithoutTheModelIsRefusedWithItsReason) {
    QTemporaryDir dir;
    Platform::Linux::PocketsphinxSpeech package;
    try {
        package.loadModels(dir.filePath("en-us-v2"), SpeechRecognition::ModelVersion::v2);
        FAIL() << "loaded a model from an empty folder";
    } catch (const SpeechRecognition::Error& error) {
        // The reason must name the missing part of the model, not just the folder that was asked
        // for.
        EXPECT_TRUE(error.description.contains("en-us-v2/en-us")) << error.what();
    }
    // Here the acoustic model and the dictionary are in place and the language model is not, so
    // one missing file is enough to refuse the folder.
    linkModel(dir.filePath("partial"));
    QFile::remove(dir.filePath("partial/en-us.lm.bin"));
    EXPECT_THROW(package.loadModels(dir.filePath("partial"), SpeechRecognition::ModelVersion::v2),
                 SpeechRecognition::Error);
}

TEST(SileroVoiceActivity, SpeechIsVoiceAndRoomToneIsNot) {
    QTemporaryDir dir;
    // The same detector hears both voices and then the quiet clips. The checks for 0 after speech
    // would fail if it carried its state from one call to the next.
    Platform::Linux::SherpaSileroVad detector;
    for (const QString voice : {"slt", "espeak"}) {
        auto clip = roomTone(8000);
        const auto speech = say(dir, "please call me back when you can", voice);
        clip.insert(clip.end(), speech.begin(), speech.end());

        const auto voiced = detector.process(clip);
        // One value comes back for each whole chunk, and the samples left over at the end give
        // none.
        EXPECT_EQ(voiced.size(), clip.size() / Platform::Linux::SherpaSileroVad::chunkSize);
        EXPECT_EQ(*std::max_element(voiced.begin(), voiced.end()), 1.0f) << voice.toStdString();
        // The lead-in of room tone is not speech.
        EXPECT_EQ(*std::max_element(voiced.begin(), voiced.begin() + 10), 0.0f);
    }

    for (const auto& quiet : {roomTone(32000), std::vector<float>(32000, 0.0f)}) {
        const auto chunks = detector.process(quiet);
        // max_element on an empty list returns its end, which must not be dereferenced, so an
        // empty result stops the test here.
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(*std::max_element(chunks.begin(), chunks.end()), 0.0f);
    }
    // Fewer samples than one chunk give an empty answer and not a padded one.
    EXPECT_TRUE(detector.process(std::vector<float>(100, 0.0f)).empty());
}

} // namespace

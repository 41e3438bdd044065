/*
 * Runs the pocketsphinx recogniser on synthesised speech and on damaged or incomplete model
 * folders. The first group compares the words heard with the words said, and checks their times,
 * hearing in parts and openings decoded ahead of the clip. It uses the fixture's shared
 * recogniser, or one of its own where a single decoder or a fresh load matters. The second group
 * checks that a missing or cut model is refused with a reason. Limits are word errors and small
 * time margins, since decoding is not exact.
 */
#include "PocketsphinxFixture.h"
#include "Speech/Linux/PocketsphinxBooster.h"
#include "Speech/Linux/PocketsphinxSpeech.h"
#include "Speech/Linux/RecognizerWordList.h"
#include "Speech/Linux/SherpaSileroVad.h"
#include "WordErrors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Speech::SpeechRecognition;

namespace {

TEST_F(PocketsphinxSpeechTest, RecognisesSynthesisedSentences) {
    struct Case {
        QString voice;
        QString text;
        // Each sentence has seven words, so 0.2 lets one wrong word pass (1/7 is about 0.14) but
        // not two (about 0.29).
        double worstErrorRate;
    };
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
    // Half a second of room tone, the speech, then a second of room tone, at 16000 samples a
    // second. The tone on either side shows whether the words are timed from the start of the clip
    // and end with the speech.
    auto samples = roomTone(8000);
    const auto speech = say(*folder, "send the report today", "slt");
    samples.insert(samples.end(), speech.begin(), speech.end());
    const auto silence = roomTone(16000);
    samples.insert(samples.end(), silence.begin(), silence.end());
    // For speech of 32000 samples this is (8000 + 32000) / 16000 = 2.5 s; the tone after it is
    // left out.
    const double speechEnd = (8000.0 + speech.size()) / 16000;

    const auto heard = hear(samples);
    ASSERT_TRUE(heard.tokenTimings.has_value());
    ASSERT_FALSE(heard.tokenTimings->empty()) << heard.text.toStdString();
    QStringList words;
    double previousEnd = 0;
    for (const auto& token : *heard.tokenTimings) {
        words << token.token;
        // Words may touch but not overlap; the tiny margin takes up rounding.
        EXPECT_GE(token.startTime, previousEnd - 1e-9) << token.token.toStdString();
        EXPECT_GT(token.endTime, token.startTime);
        EXPECT_GT(token.confidence, 0.0f);
        EXPECT_LE(token.confidence, 1.0f);
        previousEnd = token.endTime;
    }
    // 32 is a space. The timed words are exactly the words of the text, so no silence or noise
    // mark is among them.
    EXPECT_EQ(words.join(QChar(32)), heard.text);
    // The first word starts at about 0.5 s. Times that left out the leading tone would start near
    // 0.
    EXPECT_GT(heard.tokenTimings->front().startTime, 0.3);
    // The clip runs on for a second after the speech, so a last word stretched to the clip's end
    // would miss this by far.
    EXPECT_NEAR(heard.tokenTimings->back().endTime, speechEnd, 0.35);
    EXPECT_GT(heard.confidence, 0.0f);
    EXPECT_LE(heard.confidence, 1.0f);
}

// A clip heard in two parts loses no word and repeats none where the parts meet, and its words
// keep the clip's times.
TEST_F(PocketsphinxSpeechTest, AClipHeardInPartsIsHeardAsInOnePass) {
    const QString first = "please send the report to my manager";
    const QString second = "the meeting starts at ten tomorrow morning";
    auto samples = say(*folder, first, "kal16");
    const auto more = say(*folder, second, "kal16");
    samples.insert(samples.end(), more.begin(), more.end());
    const QString said = first + " " + second;

    // A package made with 1 gives the single pass that the shared recogniser's hearing is measured
    // against.
    Speech::Linux::PocketsphinxSpeech single(1);
    const auto whole = single.makeRecognizer();
    whole->initialize(
        single.loadModels(folder->filePath("en-us-v2"), SpeechRecognition::ModelVersion::v2));
    const auto state = whole->makeDecoderState(2);
    const auto onePass = whole->transcribe(samples, *state, std::nullopt);
    const auto parts = hear(samples);

    // One error more than the single pass is allowed for the place where the parts meet; a word
    // lost there and another repeated would be two.
    EXPECT_LE(wordErrors(said, parts.text), wordErrors(said, onePass.text) + 1)
        << "in parts \"" << parts.text.toStdString() << "\", in one pass \""
        << onePass.text.toStdString() << "\"";
    // The comparison above would hold if both hearings were equally bad, so the parts have a limit
    // of their own: of the 14 words said, two may be wrong but not three.
    EXPECT_LE(wordErrorRate(said, parts.text), 0.2) << parts.text.toStdString();
    ASSERT_TRUE(parts.tokenTimings.has_value());
    QStringList words;
    double previousEnd = 0;
    for (const auto& token : *parts.tokenTimings) {
        words << token.token;
        // The margin is wider than for a clip heard whole, since neighbouring words may come from
        // different parts.
        EXPECT_GE(token.startTime, previousEnd - 0.1) << token.token.toStdString();
        previousEnd = token.endTime;
    }
    EXPECT_EQ(words.join(QChar(32)), parts.text);
    // The words of a later part must be moved by where that part starts. Timed from their own
    // part, the last ones would end far short of the clip's length.
    EXPECT_NEAR(previousEnd, double(samples.size()) / 16000, 0.5);
}

// The recording so far is handed over while the user speaks and at the key's release; the clip
// that follows most often begins with it, and only then does the decoding already done count.
TEST_F(PocketsphinxSpeechTest, AnOpeningHeardAheadGivesTheClipsWords) {
    const QString said = "please send the report to my manager";
    const auto speech = say(*folder, said, "kal16");
    const auto other = say(*folder, "the meeting starts at ten tomorrow morning", "kal16");
    // Adds half a second of zeros, as `resize` fills the new samples with 0. The samples are taken
    // by value, so the speech itself stays as it is for the other rows.
    const auto padded = [](std::vector<float> samples) {
        samples.resize(samples.size() + 8000);
        return samples;
    };
    std::vector<float> twoSentences = speech;
    twoSentences.insert(twoSentences.end(), other.begin(), other.end());
    // Stops 4800 samples, 0.3 s, before the end of the speech.
    const std::vector<float> shortened(speech.begin(), speech.end() - 4800);
    const std::vector<float> half(speech.begin(), speech.begin() + long(speech.size() / 2));
    struct Case {
        const char* name;
        std::vector<std::vector<float>> openings;
        std::vector<float> clip;
        bool sameAsWithout; // the same words at nearly the same times; else within one word error
    };
    // The two rows held to the looser limit are those with openings that end before the speech
    // does, so the decoding goes on from the middle of it. In the others the opening holds a whole
    // sentence, or is no beginning of the clip and must change nothing.
    const std::vector<Case> cases{
        {"the clip is the opening and its silence", {speech}, padded(speech), true},
        {"the clip goes on past the opening", {shortened}, padded(speech), false},
        {"openings that grow with the recording", {half, shortened, speech}, padded(speech), false},
        {"the clip does not begin with the opening", {other}, padded(speech), true},
        {"the clip ends before the opening does", {padded(speech)}, speech, true},
        {"a later opening takes the earlier's place", {other, speech}, padded(speech), true},
        {"a clip heard in parts", {speech}, padded(twoSentences), true},
    };
    for (const auto& row : cases) {
        // Heard before any opening is handed over, as the measure for the row.
        const auto without = hear(row.clip);
        for (const auto& opening : row.openings)
            recognizer->hearOpening(opening);
        const auto with = hear(row.clip);
        if (row.sameAsWithout) {
            EXPECT_EQ(with.text, without.text) << row.name;
            ASSERT_TRUE(with.tokenTimings && without.tokenTimings) << row.name;
            ASSERT_EQ(with.tokenTimings->size(), without.tokenTimings->size()) << row.name;
            // Fed in pieces, a word's end may be placed a frame or so apart.
            for (std::size_t i = 0; i < with.tokenTimings->size(); ++i)
                EXPECT_NEAR((*with.tokenTimings)[i].endTime, (*without.tokenTimings)[i].endTime,
                            0.05)
                    << row.name;
        } else {
            // `said` is the first sentence alone, so only a row whose clip holds just that
            // sentence can use this limit.
            EXPECT_LE(wordErrors(said, with.text), wordErrors(said, without.text) + 1)
                << row.name << ": \"" << with.text.toStdString() << "\"";
        }
        // An opening counts for one clip only. Heard again without one, the clip must give the
        // first result, which also leaves nothing over for the next row.
        EXPECT_EQ(hear(row.clip).text, without.text) << row.name << ": the opening was kept";
    }
    // An opening never followed by its clip leaves nothing behind when the engine goes.
    recognizer->hearOpening(speech);
}

// A long dictation on the one decoder the application runs, heard ahead in one piece at the
// release or in steps as it is recorded: no word is lost on the way (handed seconds of samples
// at once, the decoder's live mode drops what does not fit its buffer).
TEST_F(PocketsphinxSpeechTest, ALongDictationHeardAheadKeepsAllItsWords) {
    const QString said = "we need to buy milk and bread the weather looks good for the weekend "
                         "let me know when you are ready thanks for your help with the project "
                         "the train leaves at half past six";
    const auto speech = say(*folder, said, "slt");
    ASSERT_GT(speech.size(), 7u * 16000);
    std::vector<float> padded = speech;
    padded.resize(padded.size() + 8000);
    Speech::Linux::PocketsphinxSpeech package(1);
    const auto one = package.makeRecognizer();
    one->initialize(
        package.loadModels(folder->filePath("en-us-v2"), SpeechRecognition::ModelVersion::v2));
    // The decoder state is new on each call, so an opening heard ahead can reach the clip only
    // through the recogniser `one`.
    const auto hearOn = [&] {
        const auto state = one->makeDecoderState(2);
        return one->transcribe(padded, *state, std::nullopt).text;
    };
    // Measured before the first opening is handed over; afterwards the recogniser would use it for
    // this clip.
    const int without = wordErrors(said, hearOn());
    // The empty row hands over nothing in advance, so the whole speech goes to the decoder in one
    // piece below.
    const std::vector<std::size_t> steps[] = {{}, {64000, 96000, 128000}};
    for (const auto& step : steps) {
        for (const std::size_t length : step)
            one->hearOpening(std::vector<float>(speech.begin(), speech.begin() + long(length)));
        // The last opening is all of the speech, and the clip is the same samples followed by half
        // a second of zeros, so the clip does begin with it.
        one->hearOpening(speech);
        const QString with = hearOn();
        EXPECT_LE(wordErrors(said, with), without + 1)
            << step.size() << " steps: \"" << with.toStdString() << "\"";
    }
}

// The decoder's word list is kept beside the model and read by later loads, until the model's
// files change; a folder that takes no list still loads.
TEST_F(PocketsphinxSpeechTest, TheWordListIsKeptBesideTheModelUntilItsFilesChange) {
    QTemporaryDir dir;
    const QString model = dir.filePath("en-us-v2");
    linkModel(model);
    const QString dictionary = model + "/cmudict-en-us.dict";
    // Looks into the folder anew on each call. The model's own cmudict-en-us.dict doesn't match
    // the pattern, and a folder of a matching name is not listed.
    const auto lists = [&] {
        return QDir(model).entryList({"words-*.dict"}, QDir::Files);
    };
    const auto speech = say(*folder, "please send the report to my manager", "slt");
    // Package and recogniser are new each time, so that what one load leaves for the next has to
    // be in the model's folder.
    const auto heardAfterLoad = [&] {
        Speech::Linux::PocketsphinxSpeech package(1);
        const auto recognizer = package.makeRecognizer();
        recognizer->initialize(package.loadModels(model, SpeechRecognition::ModelVersion::v2));
        const auto state = recognizer->makeDecoderState(1);
        return recognizer->transcribe(speech, *state, std::nullopt).text;
    };

    const QString first = heardAfterLoad();
    ASSERT_TRUE(first.contains("report")) << first.toStdString();
    ASSERT_EQ(lists().size(), 1);
    QFile kept(model + "/" + lists().front());
    ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
    QByteArrayList lines = kept.readAll().split('\n');
    EXPECT_GT(lines.size(), 50000);
    EXPECT_LT(lines.size(), 100000);
    // Takes out every entry that begins with "report", so that no other pronunciation of the word
    // is left to be recognised. The word's absence from the text then proves that the kept list
    // was read and not made again.
    lines.removeIf([](const QByteArray& line) { return line.startsWith("report"); });
    // Emptied first, or the end of the longer old list would stay behind the shortened one.
    ASSERT_TRUE(kept.resize(0) && kept.write(lines.join('\n')) > 0);
    kept.close();
    EXPECT_FALSE(heardAfterLoad().contains("report")) << "the kept list was not read";

    // Has to go first, since `QFile::copy` does not write over a file that exists. The copy puts a
    // different file under the same name.
    QFile::remove(dictionary);
    ASSERT_TRUE(QFile::copy(distributedModel + "/cmudict-en-us.dict", dictionary));
    // With the dictionary replaced, the edited list no longer applies: "report" is heard again.
    // The new list has another name, and the old one is removed, so there is still exactly one.
    EXPECT_EQ(heardAfterLoad(), first);
    ASSERT_EQ(lists().size(), 1);
    EXPECT_NE(model + "/" + lists().front(), kept.fileName());

    const QString occupied =
        Speech::Linux::RecognizerWordList::keptPath(model + "/en-us.lm.bin", dictionary);
    // A file in this place would keep the folder from being made. With a folder there, no list can
    // be written to that path, and the load has to do without a kept one.
    QFile::remove(occupied);
    ASSERT_TRUE(QDir().mkpath(occupied));
    EXPECT_EQ(heardAfterLoad(), first);
    EXPECT_TRUE(lists().isEmpty());
}

// Two seconds of room tone give an empty text and a confidence of exactly 0, not an error.
TEST_F(PocketsphinxSpeechTest, NothingIsHeardInRoomTone) {
    const auto heard = hear(roomTone(32000));
    EXPECT_EQ(heard.text, "");
    EXPECT_EQ(heard.confidence, 0.0f);
}

TEST(PocketsphinxModels, AFolderWithoutTheModelIsRefusedWithItsReason) {
    QTemporaryDir dir;
    Speech::Linux::PocketsphinxSpeech package;
    try {
        package.loadModels(dir.filePath("en-us-v2"), SpeechRecognition::ModelVersion::v2);
        FAIL() << "loaded a model from an empty folder";
    } catch (const SpeechRecognition::Error& error) {
        // The reason must name the path that was looked for, not just say that loading failed.
        EXPECT_TRUE(error.description.contains("en-us-v2/en-us")) << error.what();
    }
    // Here all is in place but the language model, so a folder that merely exists and holds the
    // other files is refused too.
    linkModel(dir.filePath("partial"));
    QFile::remove(dir.filePath("partial/en-us.lm.bin"));
    EXPECT_THROW(package.loadModels(dir.filePath("partial"), SpeechRecognition::ModelVersion::v2),
                 SpeechRecognition::Error);
}

// A cut model file is refused with its name before pocketsphinx reads it: pocketsphinx trusts
// the sizes inside and would crash, or end the process.
TEST(PocketsphinxModels, ACutModelFileIsRefusedBeforeItIsRead) {
    const QStringList cut{"mdef", "means", "variances", "transition_matrices", "sendump"};
    for (const QString& name : cut) {
        QTemporaryDir dir;
        const QString folder = dir.filePath("en-us-v2");
        linkModel(folder);
        // The linked en-us is replaced by a real folder of copies, so that the cut below falls on
        // a copy and not on the installed model.
        QFile::remove(folder + "/en-us");
        QDir().mkpath(folder + "/en-us");
        for (const QString& file : QDir(distributedModel + "/en-us").entryList(QDir::Files))
            QFile::copy(distributedModel + "/en-us/" + file, folder + "/en-us/" + file);
        QFile damaged(folder + "/en-us/" + name);
        // Cutting the end off leaves the start of the file as it was, so the damage shows only in
        // its length.
        ASSERT_TRUE(damaged.resize(damaged.size() / 2)) << name.toStdString();
        Speech::Linux::PocketsphinxSpeech package(1);
        const QString expected = "the speech model file " + name + " is damaged";
        try {
            package.loadModels(folder, SpeechRecognition::ModelVersion::v2);
            ADD_FAILURE() << name.toStdString() << " loaded";
        } catch (const SpeechRecognition::Error& error) {
            EXPECT_EQ(error.description, expected);
        }
        // The spotter's models load without complaint from the same damaged folder; the refusal
        // comes when the spotter is made. A throw from this line would fail the test.
        const auto models = package.loadKeywordSpotterModels(folder);
        EXPECT_THROW(package.makeKeywordSpotter(models, models->vocabularySize()),
                     SpeechRecognition::Error)
            << name.toStdString();
    }
}

} // namespace

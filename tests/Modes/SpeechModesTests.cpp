/*
 * Drives the command-line speech modes against a scripted recogniser, a simulated model store and
 * a virtual clock, so no real model or waiting is involved. Each test writes its clips, sets the
 * script, runs a mode's task to its end and compares the exit status and the printed lines. The
 * script has to be set before the run, and the printed lines cleared between two runs in one test.
 * The formatting and argument helpers are plain functions and are tested without the fixture.
 */
#include "Install.h"
#include "Modes/SpeechModes.h"
#include "Platform/AudioFile.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/Sim/ScriptedSpeechRecognition.h"
#include "Speech/Sim/SimSpeechModels.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Scripted = Speech::Sim::ScriptedSpeechRecognition;

namespace {

// Numbers are rounded to two places: 1.2345 becomes 1.23 and 0.875 becomes 0.88. Short names are
// padded; a name wider than the column is printed whole, which pushes the rest to the right.
TEST(TranscriberModeLines, SpeechCheckLinesLineUpTheirColumns) {
    EXPECT_EQ(SpeechModes::speechCheckLine("hello.wav", 1.2345, 0.6f, 0.875f, "hello there",
                                           "hello there"),
              "hello.wav                    kept 1.23s  voice 0.60  conf 0.88  heard \"hello "
              "there\"  → types \"hello there\"");
    const QString longName = "a-name-longer-than-the-column-allows.wav";
    EXPECT_TRUE(SpeechModes::speechCheckLine(longName, 0, 0, 0, "", "")
                    .startsWith(longName + " kept 0.00s  voice 0.00  conf 0.00  heard \"\""));
}

// The program name and everything starting with dashes are left out, even an unknown option such
// as --x.
TEST(TranscriberModeLines, EveryArgumentThatIsNoOptionIsAFile) {
    EXPECT_EQ(SpeechModes::speechCheckFiles({"tavrin", "--speechcheck", "a.wav", "--x", "b.wav"}),
              (QStringList{"a.wav", "b.wav"}));
    EXPECT_TRUE(SpeechModes::speechCheckFiles({"tavrin", "--speechcheck"}).isEmpty());
}

class TranscriberModesTest : public ::testing::Test {
protected:
    // The modes find their clock, recogniser and model store through these global setters, so all
    // three must be in place before a task is made.
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        package = install<Scripted>(Speech::setSpeechRecognition);
        store = install<Speech::Sim::SimSpeechModels>(Speech::setSpeechModels);
    }
    // Clears the globals so that nothing leaks into the next test. The scheduler, installed first,
    // goes last.
    void TearDown() override {
        Speech::setSpeechRecognition(nullptr);
        Speech::setSpeechModels(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Starts the task and turns the virtual clock until nothing is left to do. The callback writes
    // to a local variable, so the task has to finish within this call. One that never finishes
    // fails the test and gives -1, which no mode is expected to return.
    int run(Task<int> task) {
        std::optional<int> status;
        spawn(std::move(task), [&](Outcome<int> done) { status = done.take(); });
        clock->runUntilIdle();
        EXPECT_TRUE(status.has_value());
        return status.value_or(-1);
    }

    // A second of a loud tone, so the trimmer keeps it.
    QString toneFile(const QString& name) {
        std::vector<float> samples;
        // A square wave that changes sign every 20 samples: 16000 / 40 = 400 Hz at a level of 0.3.
        for (int i = 0; i < 16000; ++i)
            samples.push_back(i % 40 < 20 ? 0.3f : -0.3f);
        const QString path = dir.filePath(name);
        Platform::AudioFile::writeWav16(path, samples, 16000);
        return path;
    }

    // The line that names the recogniser that ran: the offline model, as nothing else is there.
    const QString heardBy = "heard by: the scripted recogniser of " +
                            Speech::defaultModelFolder(Speech::ModelKind::transcriber);
    // Plain pointers to the installed objects, for scripting them and reading their records; not
    // to be used after `TearDown`.
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Scripted* package = nullptr;
    Speech::Sim::SimSpeechModels* store = nullptr;
    QTemporaryDir dir;
    QStringList printed;
    // Collects each line in place of standard output. It captures `this`, so it must not outlive
    // the fixture.
    SpeechModes::Printer print = [this](const QString& line) {
        printed << line;
    };
};

TEST_F(TranscriberModesTest, TextIsTypedFromAVoiceOfPointSixUp) {
    package->script().defaultTranscription = {"hello", 0.5f, std::nullopt};
    // The two values lie on either side of the limit, which itself counts as voice: 0.60 types the
    // text, 0.59 types nothing. What was heard is printed in both cases.
    for (const auto& [voice, typed] : {std::pair{0.6f, QString("hello")}, {0.59f, QString()}}) {
        printed.clear();
        package->script().voiceProbabilities = {0.1f, voice};
        EXPECT_EQ(run(SpeechModes::speechCheck({toneFile("tone.wav")}, print)), 0);
        ASSERT_EQ(printed.size(), 2);
        EXPECT_TRUE(printed[0].endsWith("heard \"hello\"  → types \"" + typed + "\""))
            << printed[0].toStdString();
        // The recogniser is named once, after the lines for the files.
        EXPECT_EQ(printed[1], heardBy);
        EXPECT_TRUE(printed[0].contains(QString("voice %1").arg(voice, 0, 'f', 2)));
    }
}

// A bad file does not stop the run: the second file is still checked, and the status of 1 tells of
// the first.
TEST_F(TranscriberModesTest, AnUnreadableFileIsReportedAndFailsTheRun) {
    package->script().voiceProbabilities = {0.9f};
    package->script().defaultTranscription = {"hello", 0.5f, std::nullopt};
    const int status =
        run(SpeechModes::speechCheck({dir.filePath("missing.wav"), toneFile("tone.wav")}, print));
    EXPECT_EQ(status, 1);
    ASSERT_EQ(printed.size(), 3);
    // The line begins with the bare file name, not the whole path.
    EXPECT_TRUE(printed[0].startsWith("missing.wav")) << printed[0].toStdString();
    EXPECT_TRUE(printed[0].contains("cannot be read: ")) << printed[0].toStdString();
    EXPECT_TRUE(printed[1].contains("→ types \"hello\""));
}

// Unlike an unreadable file, a failed recognition leaves the status at 0 and prints empty text
// with a confidence of 0.
TEST_F(TranscriberModesTest, AFailedRecognitionShowsAsNothingHeard) {
    package->script().voiceProbabilities = {0.9f};
    package->script().transcriptions = {Scripted::Outcome::failure("broken")};
    EXPECT_EQ(run(SpeechModes::speechCheck({toneFile("tone.wav")}, print)), 0);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[0].contains("conf 0.00  heard \"\"  → types \"\""))
        << printed[0].toStdString();
}

// Without the detector no file is looked at, so the failure is the only line and even the
// recogniser is not named.
TEST_F(TranscriberModesTest, NoVoiceDetectorNoCheck) {
    package->script().detectorFailure = "no model";
    EXPECT_EQ(run(SpeechModes::speechCheck({toneFile("tone.wav")}, print)), 1);
    EXPECT_EQ(printed, QStringList{"voice detector failed to load"});
}

// The recognised text is trimmed, " noise " to "noise". The times vary from run to run, so only
// their form is matched, with one decimal for the load and two for the transcription.
TEST_F(TranscriberModesTest, TheSelfTestReportsTheLoadOrItsFailure) {
    package->script().defaultTranscription = {" noise ", 0.1f, std::nullopt};
    EXPECT_EQ(run(SpeechModes::selfTest(print)), 0);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(R"(^SELFTEST OK: load=\d+\.\ds transcribe=\d+\.\d\ds text="noise"$)")
            .match(printed[0])
            .hasMatch())
        << printed[0].toStdString();
    const auto record = package->record();
    // Must hold before the first element is used below.
    ASSERT_EQ(record.transcribed.size(), 1u);
    const auto& noise = record.transcribed[0];
    // Two seconds at 16 kHz of very faint noise: no sample may lie further than 0.001 from zero.
    EXPECT_EQ(noise.size(), 32000u);
    EXPECT_LE(*std::max_element(noise.begin(), noise.end()), 0.001f);
    EXPECT_GE(*std::min_element(noise.begin(), noise.end()), -0.001f);

    printed.clear();
    package->script().loadFailures = {"no acoustic model in /x"};
    EXPECT_EQ(run(SpeechModes::selfTest(print)), 1);
    EXPECT_EQ(printed, QStringList{"SELFTEST FAIL: no acoustic model in /x"});
}

} // namespace

namespace {

TEST(TranscriberModeLines, ListsAreSplitAtCommasWithoutEmptyPieces) {
    // " Tavrin,, Grafana ," splits into four pieces; the two empty ones are dropped and the others
    // lose their spaces.
    const QStringList arguments{"tavrin",  "--boosttest",         "a.wav",
                                "--words", " Tavrin,, Grafana ,", "--screen"};
    EXPECT_EQ(SpeechModes::listAfter(arguments, "--words"), (QStringList{"Tavrin", "Grafana"}));
    // An option at the very end has no value, which gives the same empty list as an option that is
    // absent.
    EXPECT_TRUE(SpeechModes::listAfter(arguments, "--screen").isEmpty());
    EXPECT_TRUE(SpeechModes::listAfter(arguments, "--other").isEmpty());
}

TEST_F(TranscriberModesTest, BoostTestPrintsThePlainAndTheBoostedText) {
    auto& script = package->script();
    script.defaultTranscription = {"use tavern", 0.9f,
                                   std::vector<Speech::SpeechRecognition::TokenTiming>{
                                       {"use", 0, 0.3, 0.9f}, {"tavern", 0.3, 0.8, 0.9f}}};
    // The script holds all that boosting needs, and a rescored text that differs from the plain
    // one, so the printed line shows whether boosting took place.
    script.keywordSpotterPresent = true;
    script.tokens = {{"Tavrin", {1, 2}}, {"Grafana", {3}}};
    script.rescored = {"use Tavrin", true, {{"tavern", QString("Tavrin"), true}}};
    const QString file = toneFile("tone.wav");

    // With neither --words nor --screen there is nothing to boost, so both lines are equal
    // although a rescored text is scripted. The keyword spotter is fetched all the same.
    EXPECT_EQ(run(SpeechModes::boostTest(file, {"tavrin", "--boosttest", file}, print)), 0);
    EXPECT_EQ(printed, (QStringList{"plain:   use tavern", "boosted: use tavern", heardBy}));
    EXPECT_EQ(store->downloadsStarted[Speech::ModelKind::keywordSpotter], 1);

    printed.clear();
    EXPECT_EQ(run(SpeechModes::boostTest(
                  file, {"tavrin", "--boosttest", file, "--words", "Tavrin", "--screen", "Grafana"},
                  print)),
              0);
    EXPECT_EQ(printed, (QStringList{"plain:   use tavern", "boosted: use Tavrin", heardBy}));
    const auto record = package->record();
    // One context after two runs: the run without words passed none.
    ASSERT_EQ(record.contexts.size(), 1u);
    ASSERT_EQ(record.contexts[0].terms.size(), 2u);
    // Words come before screen terms. A word carries no similarity limit of its own, while a term
    // from the screen gets 0.7.
    EXPECT_FALSE(record.contexts[0].terms[0].minimumSimilarity.has_value());
    EXPECT_EQ(record.contexts[0].terms[1].text, "Grafana");
    EXPECT_EQ(record.contexts[0].terms[1].minimumSimilarity, 0.7f);
}

// A check that cannot hear anything says so and fails, rather than printing empty results.
TEST_F(TranscriberModesTest, AChecksRecogniserThatCannotLoadFailsIt) {
    package->script().voiceProbabilities = {0.9f};
    const QString file = toneFile("tone.wav");
    // Functions rather than tasks, so that each task is made only after its load failure has been
    // scripted.
    const std::vector<std::pair<std::function<Task<int>()>, QString>> modes{
        {[&] {
             return SpeechModes::boostTest(file, {"tavrin", "--boosttest", file}, print);
         },
         "boost test failed: the speech model did not load: mdef is damaged"},
        {[&] { return SpeechModes::speechCheck({file}, print); },
         "speech check failed: the speech model did not load: mdef is damaged"},
    };
    for (const auto& [mode, line] : modes) {
        printed.clear();
        package->script().loadFailures = {"mdef is damaged"};
        EXPECT_EQ(run(mode()), 1);
        EXPECT_EQ(printed, QStringList{line});
    }
}

// An empty list counts as a failure, so a mistyped command cannot look like a passed check.
TEST_F(TranscriberModesTest, ASpeechCheckWithNothingToCheckFails) {
    EXPECT_EQ(run(SpeechModes::speechCheck({}, print)), 1);
    EXPECT_EQ(printed, QStringList{"speech check: no audio files given"});
}

// Longer clips are refused from their header, before a sample is read or a model loaded.
TEST_F(TranscriberModesTest, ABoostTestRefusesAClipOverTenMinutes) {
    // A rate of 1000 Hz keeps the long clips small: 601 s take 601000 samples instead of 9616000
    // at 16 kHz.
    const auto clip = [this](const QString& name, int seconds) {
        const QString path = dir.filePath(name);
        Platform::AudioFile::writeWav16(path, std::vector<float>(std::size_t(seconds) * 1000, 0.0f),
                                        1000);
        return path;
    };
    const QString tooLong = clip("long.wav", 601);
    EXPECT_EQ(run(SpeechModes::boostTest(tooLong, {"tavrin", "--boosttest", tooLong}, print)), 1);
    EXPECT_EQ(printed, QStringList{"boost test refused: long.wav is 601 s long; it checks clips "
                                   "of up to 600 s"});
    // No load was recorded, which shows that the refusal came before the model was touched.
    EXPECT_EQ(package->record().loads, 0);

    printed.clear();
    // The limit itself is allowed: exactly 600 s runs through and prints the plain, boosted and
    // recogniser lines.
    const QString longest = clip("longest.wav", 600);
    EXPECT_EQ(run(SpeechModes::boostTest(longest, {"tavrin", "--boosttest", longest}, print)), 0);
    EXPECT_EQ(printed.size(), 3);
}

// Neither the failed download of the keyword spotter nor the failed transcriptions change the
// status of 0. Each text reads "(failed)" instead, so it cannot be taken for silence.
TEST_F(TranscriberModesTest, BoostTestShowsAFailedTranscription) {
    store->scripts[Speech::ModelKind::keywordSpotter].ending =
        Speech::Sim::SimSpeechModels::Ending::failure;
    package->script().transcriptions = {Scripted::Outcome::failure("broken"),
                                        Scripted::Outcome::failure("broken")};
    const QString file = toneFile("tone.wav");
    EXPECT_EQ(run(SpeechModes::boostTest(file, {"tavrin", "--boosttest", file}, print)), 0);
    EXPECT_EQ(printed, (QStringList{"plain:   (failed)", "boosted: (failed)", heardBy}));
}

} // namespace

/*
 * Runs the speech check and the self-test against a scripted recogniser and a virtual clock, and
 * checks the lines they print and the status they end with. Two tests need no fixture, as they
 * only format a line or pick out file arguments. The others first set the script on package, then
 * pass a task to run, which drives it to its end, and last read printed, where the print callback
 * gathers the lines. The script and the printed lines last for a whole test, so a test with
 * several runs has to clear or change them between runs.
 */
#include "Install.h"
#include "Platform/Sim/ScriptedSpeechRecognition.h"
#include "Platform/Sim/VirtualScheduler.h"
#include "Platform/WavFile.h"
#include "SpeechModes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Scripted = Platform::Sim::ScriptedSpeechRecognition;

namespace {

// Figures are rounded to two decimals, so 1.2345 shows as 1.23 and 0.875 as 0.88. A short name is
// padded with spaces to the width of its column.
TEST(TranscriberModeLines, SpeechCheckLinesLineUpTheirColumns) {
    EXPECT_EQ(SpeechModes::speechCheckLine("hello.wav", 1.2345, 0.6f, 0.875f, "hello there",
                                           "hello there"),
              "hello.wav                    kept 1.23s  voice 0.60  conf 0.88  heard \"hello "
              "there\"  → types \"hello there\"");
    // A name wider than the column is printed whole, with one space after it; the columns behind
    // it just move to the right.
    const QString longName = "a-name-longer-than-the-column-allows.wav";
    EXPECT_TRUE(SpeechModes::speechCheckLine(longName, 0, 0, 0, "", "")
                    .startsWith(longName + " kept 0.00s  voice 0.00  conf 0.00  heard \"\""));
}

// The program's own name comes first and has no dashes, so it must be skipped by its place. An
// unknown option such as "--x" is passed over without an error.
TEST(TranscriberModeLines, EveryArgumentThatIsNoOptionIsAFile) {
    EXPECT_EQ(SpeechModes::speechCheckFiles({"tavrin", "--speechcheck", "a.wav", "--x", "b.wav"}),
              (QStringList{"a.wav", "b.wav"}));
    EXPECT_TRUE(SpeechModes::speechCheckFiles({"tavrin", "--speechcheck"}).isEmpty());
}

class TranscriberModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Platform::Sim::VirtualScheduler>(Platform::setScheduler);
        package = install<Scripted>(Platform::setSpeechRecognition);
    }
    // Both hooks are global, so they are cleared, in the reverse order of SetUp, to leave nothing
    // of this test for the next.
    void TearDown() override {
        Platform::setSpeechRecognition(nullptr);
        Platform::setScheduler(nullptr);
    }

    // Turns a task into a plain status. The callback writes to a local variable, so the task has
    // to finish while the clock runs; if it doesn't, the -1 matches neither 0 nor 1 and the
    // caller's check fails too.
    int run(Task<int> task) {
        std::optional<int> status;
        spawn(std::move(task), [&](Outcome<int> done) { status = done.take(); });
        clock->runUntilIdle();
        EXPECT_TRUE(status.has_value());
        return status.value_or(-1);
    }

    // A second of a loud tone, so the trimmer keeps it.
    QString toneFile(const QString& name) {
        Platform::WavAudio audio{16000, 1, {}};
        // A square wave: 20 samples up and 20 down make a period of 40, which is 400 Hz at 16000
        // samples a second.
        for (int i = 0; i < 16000; ++i)
            audio.samples.push_back(i % 40 < 20 ? 0.3f : -0.3f);
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Platform::encodeWav(audio));
        // The local QFile closes on return, so the audio is fully written before the caller passes
        // the path on.
        return path;
    }

    Platform::Sim::VirtualScheduler* clock = nullptr;
    Scripted* package = nullptr;
    QTemporaryDir dir;
    QStringList printed;
    SpeechModes::Printer print = [this](const QString& line) {
        printed << line;
    };
};

TEST_F(TranscriberModesTest, TextIsTypedFromAVoiceOfPointSixUp) {
    package->script().defaultTranscription = {"hello", 0.5f, std::nullopt};
    // Just below 0.6 nothing is typed, yet the line still shows what was heard. The weak 0.1
    // scripted before each value must not hide it: the line has to show the stronger one.
    for (const auto& [voice, typed] : {std::pair{0.6f, QString("hello")}, {0.59f, QString()}}) {
        // Lines pile up over the runs, and the check for a single line below would fail in the
        // second round.
        printed.clear();
        package->script().voiceProbabilities = {0.1f, voice};
        EXPECT_EQ(run(SpeechModes::speechCheck({toneFile("tone.wav")}, print)), 0);
        ASSERT_EQ(printed.size(), 1);
        EXPECT_TRUE(printed[0].endsWith("heard \"hello\"  → types \"" + typed + "\""))
            << printed[0].toStdString();
        EXPECT_TRUE(printed[0].contains(QString("voice %1").arg(voice, 0, 'f', 2)));
    }
}

TEST_F(TranscriberModesTest, AnUnreadableFileIsReportedAndFailsTheRun) {
    package->script().voiceProbabilities = {0.9f};
    package->script().defaultTranscription = {"hello", 0.5f, std::nullopt};
    const int status =
        run(SpeechModes::speechCheck({dir.filePath("missing.wav"), toneFile("tone.wav")}, print));
    // One bad file is enough for status 1, but it doesn't stop the run: the second file is still
    // checked and printed, in the order given.
    EXPECT_EQ(status, 1);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[0].startsWith("missing.wav")) << printed[0].toStdString();
    EXPECT_TRUE(printed[0].contains("cannot be read: ")) << printed[0].toStdString();
    EXPECT_TRUE(printed[1].contains("→ types \"hello\""));
}

TEST_F(TranscriberModesTest, AFailedRecognitionShowsAsNothingHeard) {
    package->script().voiceProbabilities = {0.9f};
    package->script().transcriptions = {Scripted::Outcome::failure("broken")};
    // A failed recognition is a result to show, not a failed run, so the status stays 0, unlike
    // with a file that can't be read.
    EXPECT_EQ(run(SpeechModes::speechCheck({toneFile("tone.wav")}, print)), 0);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains("conf 0.00  heard \"\"  → types \"\""))
        << printed[0].toStdString();
}

TEST_F(TranscriberModesTest, NoVoiceDetectorNoCheck) {
    package->script().detectorFailure = "no model";
    // Without the detector no file is looked at, so the one message stands in place of the line
    // for the tone.
    EXPECT_EQ(run(SpeechModes::speechCheck({toneFile("tone.wav")}, print)), 1);
    EXPECT_EQ(printed, QStringList{"voice detector failed to load"});
}

TEST_F(TranscriberModesTest, TheSelfTestReportsTheLoadOrItsFailure) {
    package->script().defaultTranscription = {" noise ", 0.1f, std::nullopt};
    EXPECT_EQ(run(SpeechModes::selfTest(print)), 0);
    ASSERT_EQ(printed.size(), 1);
    // The two times are matched by their form only, one decimal for the load and two for the
    // transcription. The text must have lost the spaces around it, and a confidence as low as 0.1
    // doesn't keep it from being shown.
    EXPECT_TRUE(
        QRegularExpression(R"(^SELFTEST OK: load=\d+\.\ds transcribe=\d+\.\d\ds text="noise"$)")
            .match(printed[0])
            .hasMatch())
        << printed[0].toStdString();
    const auto record = package->record();
    // ASSERT, because the next line takes the first recording.
    ASSERT_EQ(record.transcribed.size(), 1u);
    const auto& noise = record.transcribed[0];
    // Two seconds at 16 kHz. The bounds below keep the noise so faint that it is next to silence.
    EXPECT_EQ(noise.size(), 32000u);
    EXPECT_LE(*std::max_element(noise.begin(), noise.end()), 0.001f);
    EXPECT_GE(*std::min_element(noise.begin(), noise.end()), -0.001f);

    printed.clear();
    package->script().loadFailures = {"no acoustic model in /x"};
    // The same recogniser is used again, now with a failing load, whose reason must appear word
    // for word after FAIL.
    EXPECT_EQ(run(SpeechModes::selfTest(print)), 1);
    EXPECT_EQ(printed, QStringList{"SELFTEST FAIL: no acoustic model in /x"});
}

} // namespace

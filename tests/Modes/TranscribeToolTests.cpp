/*
 * Runs the transcribe tool from file to printed result without real speech models or real waiting.
 * The fixture installs scripted parts and a virtual clock, writes a short clip, starts the tool
 * and moves the clock until its outcome arrives; the captured output is then compared line by
 * line. One set of tests calls SelfTests::transcribe with ready values, the other gives
 * SelfTests::transcribeMode a raw argument list, which checks how the options are read.
 */
#include "Dictation/ModelDownload.h"
#include "Install.h"
#include "LogLines.h"
#include "Modes/TranscribeTool.h"
#include "Platform/Log.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/Sim/ScriptedSpeechRecognition.h"
#include "Speech/Sim/SimSpeechModels.h"
#include "Tools/Bench.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Scripted = Speech::Sim::ScriptedSpeechRecognition;

// The tool on the simulated speech package, with a real audio file of a 1.5 s tone between
// quiet stretches.
class TranscribeTool : public testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        package = install<Scripted>(Speech::setSpeechRecognition);
        models = install<Speech::Sim::SimSpeechModels>(Speech::setSpeechModels);
        models->present[Speech::ModelKind::transcriber] = true;
        install<Platform::Sim::SimSpellChecker>(Platform::setSpellChecker);
        model = install<Platform::ScriptedLanguageModel>(Platform::setLanguageModel);
        package->script().voiceProbabilities = {0.9f};
        hears("hello there");
        // At 16,000 samples a second this is 3.0 s: one second of near silence, the tone from
        // sample 16,000 to 40,000 (1.5 s), then half a second of near silence.
        std::vector<float> clip(48000, 0.0005f);
        for (int n = 16000; n < 40000; ++n)
            clip[n] = 0.3f * std::sin(0.05f * float(n));
        Bench::write(clip, "hello there", folder.filePath("clip"));
    }
    // Takes the parts out in the reverse order of SetUp, so the scheduler goes last, after the
    // parts installed on top of it.
    void TearDown() override {
        Platform::setLanguageModel(nullptr);
        Platform::setSpellChecker(nullptr);
        Speech::setSpeechModels(nullptr);
        Speech::setSpeechRecognition(nullptr);
        Runtime::setScheduler(nullptr);
    }
    void hears(const QString& text) {
        package->script().defaultTranscription = {text, 0.9f, std::nullopt};
    }
    static QString heardBy(Speech::ModelKind kind) {
        return "  heard by: the scripted recogniser of " + Speech::defaultModelFolder(kind);
    }

    struct Run {
        bool passed = false;
        QStringList lines;
    };
    // Runs the tool once and returns its verdict with its printed lines. Category, gain, polish
    // and expectation go in as values, while options is rebuilt as "--transcribe", the path, then
    // the caller's flags.
    Run tool(QStringList options, AppCategory category = AppCategory::other,
             std::optional<bool> polish = false, std::optional<QString> expected = {},
             float gain = 1, QString path = {}) {
        if (path.isEmpty())
            path = folder.filePath("clip.wav");
        options.prepend(path);
        options.prepend("--transcribe");
        std::optional<bool> passed;
        testing::internal::CaptureStdout();
        spawn(SelfTests::transcribe(path, category, gain, polish, expected, options),
              [&passed](Outcome<bool> outcome) { passed = outcome.take(); });
        // At most 100 steps of half a second, so 50 s of virtual time; a tool that has not
        // finished by then fails the check below instead of hanging the test.
        for (int i = 0; i < 100 && !passed; ++i)
            clock->advance(0.5);
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_TRUE(passed.has_value());
        // Empty lines are dropped, so indexes into lines count printed text alone. An unfinished
        // run counts as failed.
        return {passed.value_or(false), out.split('\n', Qt::SkipEmptyParts)};
    }

    QTemporaryDir folder;
    // Borrowed from the installed globals, so these pointers are for use between SetUp and
    // TearDown.
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Scripted* package = nullptr;
    Speech::Sim::SimSpeechModels* models = nullptr;
    Platform::ScriptedLanguageModel* model = nullptr;
};

TEST_F(TranscribeTool, ReportsEachStageAndPassesOnHeardWords) {
    const Run run = tool({"--no-polish"});
    EXPECT_TRUE(run.passed);
    ASSERT_EQ(run.lines.size(), 5);
    EXPECT_TRUE(run.lines[0].startsWith("  audio 3.00s → ")) << run.lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^TRANSCRIBE OK \\([0-9.]+s, 3\\.0s audio\\)$")
                    .match(run.lines[1])
                    .hasMatch())
        << run.lines[1].toStdString();
    EXPECT_EQ(run.lines[2], "  raw:      hello there");
    EXPECT_EQ(run.lines[3], heardBy(Speech::ModelKind::transcriber));
    EXPECT_EQ(run.lines[4], "  other: Hello there.");
}

TEST_F(TranscribeTool, RoomToneGoesAroundTheSoundOrReplacesIt) {
    struct Case {
        QStringList options;
        const char* audio;
    };
    // The totals fit at least one second of room tone on both sides of the 3.0 s clip: 0.5 gives 3
    // + 2 × 1 = 5.0 and 2 gives 3 + 2 × 2 = 7.0. A missing, negative or unreadable number adds
    // nothing. With --room-only the clip is left out, so no number gives 2 × 1 = 2.0 and 3 gives 2
    // × 3 = 6.0.
    const Case cases[] = {
        {{"--pad", "0.5"}, "5.0s audio"},
        {{"--pad", "2"}, "7.0s audio"},
        {{"--pad", "abc"}, "3.0s audio"},
        {{"--pad", "-1"}, "3.0s audio"},
        {{"--pad"}, "3.0s audio"},
        {{"--room-only"}, "2.0s audio"},
        {{"--room-only", "--pad", "3"}, "6.0s audio"},
    };
    for (const Case& c : cases) {
        const Run run = tool(c.options);
        ASSERT_GE(run.lines.size(), 2);
        EXPECT_TRUE(run.lines[1].contains(c.audio)) << run.lines[1].toStdString();
    }
}

TEST_F(TranscribeTool, RoomToneAlonePassesOnlyWhenNothingIsTyped) {
    // The expected "hello" is printed but does not decide: with room tone alone the run passes
    // because the final text is empty, though the scripted answer is still "hello there".
    Run run = tool({"--room-only"}, AppCategory::other, false, QString("hello"));
    EXPECT_TRUE(run.passed);
    EXPECT_EQ(run.lines.mid(2),
              (QStringList{"  raw:      ", heardBy(Speech::ModelKind::transcriber),
                           "  other: ", "  expected: hello"}));
}

TEST_F(TranscribeTool, TheExpectedTextMustMatchExactly) {
    // One capital letter or one trailing space is enough to fail: the same spoken words pass as
    // "Hello there." but not as "hello there." or "Hello there. ".
    EXPECT_TRUE(tool({}, AppCategory::other, false, QString("Hello there.")).passed);
    const Run run = tool({}, AppCategory::other, false, QString("hello there."));
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(run.lines.last(), "  expected: hello there.");
    EXPECT_FALSE(tool({}, AppCategory::other, false, QString("Hello there. ")).passed);
}

TEST_F(TranscribeTool, TheFinalLineNamesTheCategoryAndShowsLineBreaks) {
    hears("first line new line second line press enter");
    const Run run = tool({}, AppCategory::aiChat);
    // The spoken "new line" becomes a break shown as ⏎, so the text keeps to one output line;
    // "press enter" leaves the text and is reported after it.
    EXPECT_TRUE(run.lines.contains("  aiChat: First line.⏎Second line."))
        << run.lines.join('\n').toStdString();
    EXPECT_EQ(run.lines.last(), "  then presses: enter");
}

TEST_F(TranscribeTool, GainScalesTheFileSound) {
    tool({}, AppCategory::other, false, {}, 2);
    // The peak is read back from the log file, so pending lines must reach it first.
    Log::flush();
    QFile log(Log::url());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    // The part after the last marker belongs to the latest run. The tone peaks at 0.3, so a gain
    // of 2 gives 0.60.
    EXPECT_TRUE(lines.section("dictation detail: ", -1).startsWith("recorded 3.0 s, peak 0.60"));
}

// Each run's settings live in memory alone: a choice one run makes is gone by the next, which
// polishes as the default settings say.
TEST_F(TranscribeTool, EachRunStartsFromTheDefaultSettings) {
    hears("please send the quarterly report to my manager");
    tool({}, AppCategory::other, false);
    EXPECT_TRUE(model->requests().empty());
    // No choice is passed here, so a request shows that the false given to the run before was not
    // kept.
    tool({}, AppCategory::other, std::nullopt);
    EXPECT_FALSE(model->requests().empty());
}

TEST_F(TranscribeTool, AFileThatCannotBeReadPrintsOnlyItsFailure) {
    const Run run = tool({}, AppCategory::other, false, {}, 1, folder.filePath("missing.wav"));
    EXPECT_FALSE(run.passed);
    ASSERT_EQ(run.lines.size(), 1);
    EXPECT_TRUE(run.lines[0].startsWith("TRANSCRIBE FAIL: ")) << run.lines[0].toStdString();
}

TEST_F(TranscribeTool, ARecognitionFailureIsReportedAfterTheAudioLine) {
    package->script().transcriptions.push_back(Scripted::Outcome::failure("decoder broke"));
    const Run run = tool({});
    EXPECT_FALSE(run.passed);
    ASSERT_EQ(run.lines.size(), 2);
    EXPECT_TRUE(run.lines[1].startsWith("TRANSCRIBE FAIL: ")) << run.lines[1].toStdString();
}

// A transducer put in by hand that will not load: the clip is heard through pocketsphinx, the
// tool says so, and the log names the reason.
TEST_F(TranscribeTool, ATransducerThatWillNotLoadLeavesTheClipToPocketsphinx) {
    const auto transducer = Speech::ModelKind::transducer;
    package->script().transducerFolder = Speech::defaultModelFolder(transducer);
    package->script().unusableModels = {"tokens.txt does not match the encoder's vocabulary"};
    // Marked present so that the tool tries it; the refusal then comes from unusableModels at
    // load.
    models->present[transducer] = true;
    const qint64 mark = logMark();
    const Run run = tool({"--no-polish"});
    EXPECT_TRUE(run.passed) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.lines.contains(heardBy(Speech::ModelKind::transcriber)));
    EXPECT_TRUE(loggedSince(mark).contains(
        "speech: the transducer could not be loaded (tokens.txt does not match the encoder's "
        "vocabulary); dictating with pocketsphinx"));
    // The refusal belongs to this run's process alone.
    ModelDownload::shared().tryAgain();
    // Lets whatever tryAgain set going finish first; otherwise it could still change the shared
    // state after the next line has reset it.
    clock->runUntilIdle();
    ModelDownload::shared().setState(ModelDownload::State::checking());
}

} // namespace

namespace {

class TranscribeMode : public TranscribeTool {
protected:
    // The mode's entry on a command line; the lines it printed and its exit status.
    std::pair<QStringList, int> mode(QStringList arguments) {
        // Prepending builds the list backwards: it ends as "tavrin", "--transcribe", the clip,
        // then the caller's arguments.
        arguments.prepend(folder.filePath("clip.wav"));
        arguments.prepend("--transcribe");
        arguments.prepend("tavrin");
        std::optional<int> status;
        testing::internal::CaptureStdout();
        spawn(SelfTests::transcribeMode(arguments),
              [&status](Outcome<int> outcome) { status = outcome.take(); });
        for (int i = 0; i < 100 && !status; ++i)
            clock->advance(0.5);
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        // -1 marks a run that reported no status in time, a value no case expects.
        return {out.split('\n', Qt::SkipEmptyParts), status.value_or(-1)};
    }
};

TEST_F(TranscribeMode, ReadsTheCategoryGainPolishAndExpectation) {
    struct Case {
        QStringList arguments;
        QString line;
        int status;
    };
    // A bare category and --category mean the same. The last row fails for its missing full stop,
    // since the final text is "Hello there."
    const Case cases[] = {
        {{"email"}, "  email: Hello there.", 0},
        {{"--category", "email"}, "  email: Hello there.", 0},
        {{}, "  other: Hello there.", 0},
        {{"--expect", "Hello there"}, "  expected: Hello there", 1},
    };
    for (const Case& c : cases) {
        const auto [lines, status] = mode(c.arguments);
        EXPECT_TRUE(lines.contains(c.line)) << lines.join('\n').toStdString();
        EXPECT_EQ(status, c.status);
    }
    // The polish asks the language model, given enough words.
    hears("please send the quarterly report to my manager");
    const auto asked = [this] {
        return model->requests().size();
    };
    struct PolishCase {
        QStringList arguments;
        bool polishes;
    };
    // --polish wins when both switches are given, even with --no-polish after it.
    const PolishCase polishCases[] = {
        {{"--no-polish", "--gain", "abc"}, false},
        {{"--polish", "--no-polish"}, true},
        {{"--no-polish"}, false},
    };
    for (const auto& c : polishCases) {
        // Requests pile up in one model across the runs, so what counts is whether the number
        // grew.
        const auto before = asked();
        mode(c.arguments);
        EXPECT_EQ(asked() > before, c.polishes) << c.arguments.join(' ').toStdString();
    }
    Log::flush();
    QFile log(Log::url());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .section("dictation detail: ", -1)
                    .startsWith("recorded 3.0 s, peak 0.30"));
}

} // namespace

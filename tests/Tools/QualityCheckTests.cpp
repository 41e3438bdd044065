/*
 * Drives the whole quality check against simulated services and compares its console lines, report
 * file and verdict with exact expected text. A test writes a corpus into a temporary folder,
 * scripts what the model answers and, for audio, what the recogniser hears, then starts the run
 * and steps a virtual clock until the run ends. The services sit in process-wide slots and the
 * current folder is changed too, so both are set up before a run and put back after the test. A
 * sentence with no scripted answer ends up typed without polish, which several tests rely on.
 * Parsing of the repeat count is tested apart, without any services.
 */
#include "Install.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Platform/SettingsStore.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "QtPrinters.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/Sim/ScriptedSpeechRecognition.h"
#include "Speech/Sim/SimSpeechModels.h"
#include "Tools/QualityCheck.h"
#include "Tools/SpeechSynthesizer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Scripted = Speech::Sim::ScriptedSpeechRecognition;
using Model = Platform::ScriptedLanguageModel;

// Plain sentences of at least four distinct words, no numbers, no fillers.
const QStringList sentences{
    "please send the report to the team",   "we should water the garden tonight",
    "the blue car is parked outside",       "can you bring the chairs inside",
    "my sister likes the new kitchen",      "let us walk along the river later",
    "the children painted the fence green", "our neighbours bought a small boat",
    "the library closes early on weekends", "remember to lock the back door",
    "this soup needs more salt and pepper", "the train was quiet and warm",
};

// What the cleaned-up model makes of a sentence: a capital and a full stop.
QString cleaned(const QString& text) {
    return text.left(1).toUpper() + text.mid(1) + ".";
}

// The check on the simulated desktop, in a folder of its own (its report goes there), with a
// scripted model and, for audio, a scripted recogniser.
class QualityRun : public testing::Test {
protected:
    void SetUp() override {
        // The scheduler goes in first and comes out last. The pointers kept from these calls let a
        // test script the services after they are installed.
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        model = install<Model>(Platform::setLanguageModel);
        install<Platform::Sim::SimSpellChecker>(Platform::setSpellChecker);
        package = install<Scripted>(Speech::setSpeechRecognition);
        models = install<Speech::Sim::SimSpeechModels>(Speech::setSpeechModels);
        // The transcriber is the one speech model the fixture marks as present.
        models->present[Speech::ModelKind::transcriber] = true;
        package->script().voiceProbabilities = {0.9f};
        // Remember the old folder before leaving it. From here on relative paths such as
        // corpus.json and build.noindex land in the temporary folder, so tests don't see each
        // other's files.
        previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    // Leaves the temporary folder before the fixture, and the folder with it, is destroyed. The
    // services are then cleared in the reverse of the order SetUp installed them.
    void TearDown() override {
        QDir::setCurrent(previous);
        Speech::setSpeechModels(nullptr);
        Speech::setSpeechRecognition(nullptr);
        Platform::setSpellChecker(nullptr);
        Platform::setLanguageModel(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Replaces any corpus an earlier call wrote, because opening with WriteOnly truncates. The
    // file is closed when the function returns, so the content is on disk before check() reads it.
    void corpus(const QJsonArray& cases) {
        QFile file("corpus.json");
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(QJsonObject{{"cases", cases}}).toJson());
    }
    static QJsonObject sentence(const QString& say, const QString& app = "other") {
        return QJsonObject{{"say", say}, {"app", app}};
    }
    // Answers are matched by prompt, so `text` must be exactly what the check passes on: the
    // sentence itself in text mode, the heard words in audio mode. An empty `answer` means the
    // default clean-up, so this helper can't script an empty reply.
    void polishes(const QString& text, const QString& answer = {}) {
        model->script("Transcript: " + text,
                      Model::Reply::answer(answer.isEmpty() ? cleaned(text) : answer));
    }
    // The recogniser hears these, one recording each, in order.
    void hears(const QStringList& texts) {
        // Appends to the queue, so a test that calls this for several runs of the check must clear
        // what was left over first.
        for (const QString& text : texts)
            package->script().transcriptions.push_back(Scripted::Outcome::heard({text, 0.9f, {}}));
    }

    // The outcome of one call to check(): the verdict, and the console output without its empty
    // lines.
    struct Run {
        bool passed = false;
        QStringList lines;
    };
    // Runs the check; `during` is called after every step of the clock.
    Run check(bool audio = false, int repeats = 1, const QString& path = "corpus.json",
              const std::function<void()>& during = {}) {
        // Stays empty until the run ends, which keeps "never finished" apart from "finished and
        // failed".
        std::optional<bool> passed;
        testing::internal::CaptureStdout();
        spawn(QualityCheck::run(path, audio, repeats),
              [&passed](Outcome<bool> outcome) { passed = outcome.take(); });
        // At most 2000 steps of 0.25, so 500 seconds of virtual time. The bound turns a run that
        // hangs into a failed expectation instead of an endless loop.
        for (int step = 0; step < 2000 && !passed; ++step) {
            clock->advance(0.25);
            if (during)
                during();
        }
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        // An ASSERT can't be used here, since it returns without a value and this function must
        // return a Run.
        EXPECT_TRUE(passed.has_value());
        // An unfinished run is reported as not passed. Dropping the empty parts also removes the
        // blank line that follows the header in the report.
        return {passed.value_or(false), out.split('\n', Qt::SkipEmptyParts)};
    }
    // The lines after the header, up to the report line.
    static QStringList body(const Run& run, int headerLines = 2) {
        // With 11 lines and 2 header lines this takes 8 lines from index 2, leaving out the report
        // line at the end. Audio runs print one more header line, about the voice, and need
        // headerLines = 3.
        return run.lines.mid(headerLines, run.lines.size() - headerLines - 1);
    }
    // The date comes from the virtual clock and is taken in UTC, so the expected name doesn't
    // depend on the machine's clock or time zone. Audio reports get "audio-" in the name, which
    // keeps them from overwriting a text report of the same day.
    QString reportPath(bool audio = false) const {
        return QDir(folder.path())
            .filePath(QString("build.noindex/quality-%1%2.txt")
                          .arg(audio ? "audio-" : "")
                          .arg(clock->date().toUTC().toString("yyyy-MM-dd")));
    }

    // Googletest makes a new fixture for each test, so each test gets an empty folder, removed
    // again with the fixture.
    QTemporaryDir folder;
    QString previous;
    // These four point at the services installed in SetUp and must not be used after TearDown.
    // `model` is replaced when a test installs a fresh one.
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Model* model = nullptr;
    Scripted* package = nullptr;
    Speech::Sim::SimSpeechModels* models = nullptr;
};

// Shows three results side by side: a polished case that passes, a two-word case that passes
// without asking the model, and a case that fails because it wants a list and gets one sentence.
// The short case is not counted as polishable, hence "0 of 2" for three cases.
TEST_F(QualityRun, PassedAndFailedCasesInTextMode) {
    corpus({sentence(sentences[0], "email"), sentence("sounds good", "documents"),
            QJsonObject{{"say", sentences[1]}, {"app", "messaging"}, {"list", true}}});
    polishes(sentences[0]);
    polishes(sentences[1], "We should water the garden tonight.");
    const Run run = check(false, 1);
    EXPECT_FALSE(run.passed);
    // The last two header fields only have to be non-empty, so the test holds whatever they
    // contain.
    const QRegularExpression header(R"(^Tavrin quality check, .+, .+$)");
    EXPECT_TRUE(header.match(run.lines.value(0)).hasMatch()) << run.lines.value(0).toStdString();
    EXPECT_EQ(run.lines.value(1), "1 run(s) per sentence");
    // The scripted answer ends with a full stop, but the text typed into a messaging app has none.
    EXPECT_EQ(body(run), (QStringList{
                             "ok   #1 email",
                             "ok   #2 documents (too short to polish)",
                             "FAIL #3 messaging",
                             "     said:  we should water the garden tonight",
                             "     typed: We should water the garden tonight",
                             "     - should be a list",
                             "2 of 3 passed; polish refused 0 of 2 times",
                             "QUALITYCHECK FAILED",
                         }));
    EXPECT_EQ(run.lines.last(), "Report: " + reportPath());
}

// The scripted answers contain a line break, to show how it is written: as ⏎, so that a typed text
// stays on one report line. The words before the break gain a full stop and the ones after it a
// capital.
TEST_F(QualityRun, TheReportHoldsTheConsoleLinesAndTheTypedTextOfPassedCases) {
    corpus({sentence(sentences[0]),
            QJsonObject{{"say", sentences[1]}, {"app", "other"}, {"ends", "!"}}});
    polishes(sentences[0], "Please send the report\nto the team.");
    polishes(sentences[1], "We should water\nthe garden tonight.");
    // Two runs of two sentences make the 4 in "0 of 4 times", yet each case still gets a single
    // entry.
    const Run run = check(false, 2);
    QFile file(reportPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList report = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_EQ(report.value(0), run.lines.value(0));
    // The last, empty entry comes from the line break that ends the file.
    EXPECT_EQ(report.mid(1), (QStringList{
                                 "2 run(s) per sentence",
                                 "",
                                 "ok   #1 other",
                                 "     typed: Please send the report. ⏎ To the team.",
                                 "FAIL #2 other",
                                 "     said:  we should water the garden tonight",
                                 "     typed: We should water. ⏎ The garden tonight.",
                                 "     - should end with !",
                                 "1 of 2 passed; polish refused 0 of 4 times",
                                 "QUALITYCHECK FAILED",
                                 "",
                             }));
    // The console shows the same lines without the empty one and the passed case's text.
    QStringList console;
    // Rebuilds the console output from the report by skipping the empty lines and the line right
    // after an "ok" line. Of the 12 entries in the report 9 remain, and the report path added
    // below makes 10.
    for (qsizetype i = 0; i < report.size(); ++i)
        if (!report[i].isEmpty() && !(i > 0 && report[i - 1].startsWith("ok  ")))
            console << report[i];
    // The path is printed on the console but is not part of the report itself.
    console << "Report: " + reportPath();
    EXPECT_EQ(run.lines, console);
}

// No answer is scripted, so both runs are refused. The typed sentence still has its capital and
// full stop, so the case fails for the missing polish alone. The 2 of 2 refusals also break the
// quarter rule.
TEST_F(QualityRun, ACaseThatMustBePolishedFailsWhenNoRunWas) {
    corpus({QJsonObject{{"say", sentences[2]}, {"app", "other"}, {"polish", true}}});
    const Run run = check(false, 2);
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(body(run), (QStringList{
                             "FAIL #1 other (typed without polish)",
                             "     said:  the blue car is parked outside",
                             "     typed: The blue car is parked outside.",
                             "     - typed without cleanup on every run, but this one must be "
                             "cleaned up",
                             "0 of 1 passed; polish refused 2 of 2 times (too many: over a "
                             "quarter typed without polish)",
                             "QUALITYCHECK FAILED",
                         }));
}

// Four sentences with three runs each make 12 polishable runs. One refusal in 12 is well under a
// quarter, so the check passes but names the sentence that was polished on some runs only.
TEST_F(QualityRun, CasesPolishedOnSomeRunsAreListed) {
    QJsonArray cases;
    for (int i = 0; i < 4; ++i) {
        cases.append(sentence(sentences[i]));
        polishes(sentences[i]);
    }
    // The slower answer for the first sentence has to be scripted after the loop above, which
    // already gave that prompt an immediate one.
    corpus(cases);
    // The first sentence's model answer takes a second; after its second answer it fails.
    model->script("Transcript: " + sentences[0], Model::Reply::answer(cleaned(sentences[0]), 1));
    const QString prompt = "Transcript: " + sentences[0];
    // Called between clock steps, which are shorter than the one-second answer, so the callback
    // gets a turn while the second request is waiting and can change the reply before the third.
    // It counts requests by prompt, so the other sentences don't disturb it. Scripting the same
    // error again on later steps changes nothing.
    const Run run = check(false, 3, "corpus.json", [&] {
        const auto asked =
            std::count_if(model->requests().begin(), model->requests().end(),
                          [&](const auto& request) { return request.prompt == prompt; });
        if (asked == 2)
            model->script(prompt, Model::Reply::error("busy"));
    });
    EXPECT_EQ(body(run, 2).mid(0, 1), QStringList{"ok   #1 other (polish refused on some runs)"});
    EXPECT_TRUE(run.lines.contains("4 of 4 passed; polish refused 1 of 12 times"));
    EXPECT_TRUE(run.lines.contains("Polished on some runs and refused on others: #1"));
    EXPECT_TRUE(run.passed);
}

// Over a quarter of the polishable runs typed without polish fails the check; a quarter passes.
TEST_F(QualityRun, TheQuarterRule) {
    struct Row {
        int cases, unpolished;
        QString summary;
        bool passes;
    };
    const Row rows[] = {
        {8, 2, "8 of 8 passed; polish refused 2 of 8 times", true},
        {11, 3,
         "11 of 11 passed; polish refused 3 of 11 times (too many: over a quarter typed without "
         "polish)",
         false},
    };
    for (const Row& row : rows) {
        // Each row needs a fresh model: the first row scripts an answer for sentences[2], which
        // the second row needs to be refused.
        model = install<Model>(Platform::setLanguageModel);
        QJsonArray cases;
        for (int i = 0; i < row.cases; ++i) {
            cases.append(sentence(sentences[i]));
            // The first `unpolished` sentences get no answer and are typed without polish. They
            // still pass as cases, because none of them sets "polish".
            if (i >= row.unpolished)
                polishes(sentences[i]);
        }
        corpus(cases);
        const Run run = check();
        EXPECT_EQ(run.passed, row.passes);
        // Counted from the end, the lines are the report path, the verdict and the summary.
        EXPECT_EQ(run.lines.value(run.lines.size() - 3), row.summary);
        EXPECT_EQ(run.lines.value(run.lines.size() - 2),
                  row.passes ? "QUALITYCHECK OK" : "QUALITYCHECK FAILED");
    }
}

// With no cases there are no polishable runs either, and 0 of 0 must not count as over a quarter.
TEST_F(QualityRun, AnEmptyCorpusPassesAndWritesItsReport) {
    corpus({});
    const Run run = check();
    EXPECT_TRUE(run.passed);
    EXPECT_EQ(body(run),
              (QStringList{"0 of 0 passed; polish refused 0 of 0 times", "QUALITYCHECK OK"}));
    EXPECT_TRUE(QFile::exists(reportPath()));
}

// Three ways to stop before any case is run: a file that can't be read, a corpus that doesn't
// decode, and a model that isn't available. All three use the same folder, so the last expectation
// covers them together.
TEST_F(QualityRun, EarlyEndsWriteNoReport) {
    Run run = check(false, 1, "nosuch.json");
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(run.lines, (QStringList{"QUALITYCHECK FAIL: couldn't read nosuch.json",
                                      "  No such file or directory"}));

    QFile broken("broken.json");
    broken.open(QIODevice::WriteOnly);
    broken.write(R"({"cases": [{"say": "x", "app": "chat"}]})");
    // Closed by hand because `broken` is still in scope when the check reads the file; until then
    // the text may sit in its buffer.
    broken.close();
    run = check(false, 1, "broken.json");
    EXPECT_EQ(run.lines.value(0), "QUALITYCHECK FAIL: couldn't read broken.json");
    EXPECT_TRUE(run.lines.value(1).startsWith("  case 1: \"app\" must be one of messaging"));

    // The corpus is valid this time, so the model's status is the only reason left to stop.
    corpus({sentence(sentences[0])});
    model->setStatus({Platform::LanguageModel::Availability::unavailable,
                      Platform::LanguageModel::UnavailableReason::other});
    run = check();
    EXPECT_FALSE(run.passed);
    // A skipped check prints this one line, without a header, and does not count as passed.
    EXPECT_EQ(run.lines, QStringList{QualityCheck::skippedLine});
    EXPECT_FALSE(QDir("build.noindex").exists());
}

// Every run starts from the built-in settings, kept in memory: the suite the check once used
// is neither read nor left behind.
TEST_F(QualityRun, EveryRunStartsFromTheDefaultSettingsAndLeavesNoSuite) {
    // Plants a setting that would turn polishing off. If the check read this suite, the case would
    // be marked as typed without polish.
    Platform::settingsStore("tavrin.qualitycheck")->set("aiPolish", false);
    corpus({sentence(sentences[0])});
    polishes(sentences[0]);
    const Run run = check();
    EXPECT_EQ(body(run).value(0), "ok   #1 other");
    // The planted key is still the only one, so the run wrote nothing here.
    EXPECT_EQ(Platform::settingsStore("tavrin.qualitycheck")->keys(), QStringList{"aiPolish"});
}

// Audio mode: the real test voice speaks, the simulated recogniser hears what the test says.
TEST_F(QualityRun, AudioModeJudgesTheHeardTextAndCountsMissedWords) {
    // The sentences have 7 and 6 words, which gives the 13 in the summary. The first recording
    // lacks one "the" and "team", so 2 of 13 or 15.4% are missed. The "the" missing from the last
    // recording is not counted, as that is a second run.
    corpus({sentence(sentences[0], "email"), sentence(sentences[1])});
    // Two runs of each: only the first run of a sentence counts its words.
    const QStringList heard{"please send a report to the", "please send the report to the team",
                            "we should water the garden tonight", "we should water garden tonight"};
    // The order matters: both recordings of the first sentence come before those of the second.
    hears(heard);
    for (const QString& text : heard)
        polishes(text);
    const Run run = check(true, 2);
    EXPECT_EQ(run.lines.value(1), "with audio (flite's slt voice, room noise added)");
    EXPECT_EQ(run.lines.value(2), "2 run(s) per sentence");
    // One bad run is enough to fail a case, even though the second recording of the first sentence
    // was heard in full. The second sentence passes despite its lost word, which is in the middle
    // and not at the end.
    EXPECT_EQ(body(run, 3), (QStringList{
                                "FAIL #1 email",
                                "     said:  please send the report to the team",
                                "     heard: please send a report to the",
                                "     typed: Please send a report to the.",
                                "     - the speech model lost the end (the team)",
                                "ok   #2 other",
                                "1 of 2 passed; polish refused 0 of 4 times",
                                "speech model missed 2 of 13 words (15.4%) (too many: over 5%)",
                                "QUALITYCHECK FAILED",
                            }));
    EXPECT_EQ(run.lines.last(), "Report: " + reportPath(true));
}

// Five sentences of twenty words: 5 missed of 100 passes, 6 fails.
TEST_F(QualityRun, TheFivePerCentRule) {
    // Twenty words, of which 19 are used; "buy" in front brings each sentence to 20.
    const QStringList words = QString("apple bread cheese dates eggs figs grapes honey jam kale "
                                      "lemons mango nuts oats pears quinces rice salt tea yams")
                                  .split(' ');
    for (const int missed : {5, 6}) {
        package->script().transcriptions.clear();
        model = install<Model>(Platform::setLanguageModel);
        QJsonArray cases;
        for (int i = 0; i < 5; ++i) {
            const QString said = "buy " + words.mid(0, 19).join(' ');
            cases.append(sentence(said));
            // The missed words come from the middle of the first sentences.
            QStringList heard = said.split(' ');
            // The first sentence loses missed - 4 words and the other four lose one each: 1 + 4 =
            // 5, or 2 + 4 = 6. Index 5 is "eggs", then "figs", far enough from the end not to be
            // reported as a lost ending.
            for (int gone = 0; gone < (i == 0 ? missed - 4 : 1); ++gone)
                heard.removeAt(5);
            hears({heard.join(' ')});
            polishes(heard.join(' '));
        }
        corpus(cases);
        const Run run = check(true, 1);
        const QString rate = missed == 5 ? "speech model missed 5 of 100 words (5.0%)"
                                         : "speech model missed 6 of 100 words (6.0%) (too many: "
                                           "over 5%)";
        EXPECT_TRUE(run.lines.contains(rate)) << run.lines.join('\n').toStdString();
        EXPECT_EQ(run.passed, missed == 5) << run.lines.join('\n').toStdString();
    }
}

// Neither a recogniser that fails nor a voice program that hangs may end the whole check. The
// problem is listed under its case, with empty heard and typed texts, and the run goes on to its
// summary.
TEST_F(QualityRun, AFailedRecordingOrPipelineIsThatRunsProblem) {
    corpus({sentence(sentences[0])});
    package->script().transcriptions.push_back(Scripted::Outcome::failure("decoder gone"));
    Run run = check(true, 1);
    EXPECT_EQ(body(run, 3).mid(0, 5),
              (QStringList{"FAIL #1 other (typed without polish)",
                           "     said:  please send the report to the team",
                           "     heard: ", "     typed: ", "     - the pipeline threw"}));

    // A voice program that hangs is stopped at the time limit.
    QTemporaryDir bin;
    QFile standIn(bin.filePath("flite"));
    standIn.open(QIODevice::WriteOnly);
    standIn.write("#!/bin/sh\nexec sleep 30\n");
    // Must be closed before it is run: Linux refuses to execute a file that is still open for
    // writing.
    standIn.close();
    standIn.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    SpeechSynthesizer::timeLimit = 0.3;
    run = check(true, 1);
    // The path and the time limit belong to the whole process, so both are put back before the
    // expectations.
    qputenv("PATH", path);
    SpeechSynthesizer::timeLimit = 60;
    EXPECT_EQ(body(run, 3).mid(0, 5),
              (QStringList{"FAIL #1 other (typed without polish)",
                           "     said:  please send the report to the team", "     heard: ",
                           "     typed: ", "     - couldn't make the recording with say"}));
    // Without a recording there are no words to count, so the line with the missed words is left
    // out.
    EXPECT_FALSE(run.lines.join('\n').contains("speech model missed"));
}

} // namespace

namespace {

// The default is 3 runs in text mode and 1 with audio. It is used when the value is absent, empty,
// not a number, out of range or too large for an int. The `audio` flag only picks the default: an
// explicit 5 stays 5.
TEST(QualityCheckMode, RepeatCountFromTheCommandLine) {
    struct Row {
        QStringList arguments;
        bool audio;
        int repeats;
    };
    const Row rows[] = {
        {{}, false, 3},
        {{}, true, 1},
        {{"--repeat"}, false, 3},
        {{"--repeat", ""}, true, 1},
        {{"--repeat", "many"}, false, 3},
        {{"--repeat", "5"}, true, 5},
        {{"--repeat", "+2"}, false, 2},
        // Out of range: the command line refuses it before the mode runs.
        {{"--repeat", "0"}, false, 3},
        {{"--repeat", "101"}, false, 3},
        {{"--repeat", "-4"}, true, 1},
        {{"--repeat", "99999999999"}, false, 3},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QualityCheck::repeatCount(QStringList{"tavrin", "--qualitycheck"} + row.arguments,
                                            row.audio),
                  row.repeats)
            << row.arguments.join(' ').toStdString();
}

} // namespace

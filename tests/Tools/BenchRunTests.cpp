#include "Install.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/SpeechRecognition.h"
#include "Tools/Bench.h"
#include "Tools/BenchRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using Speech::SpeechRecognition;

// An engine that hears what a test tells it for each clip's file name, taking its time on the
// virtual clock; no answer for a clip makes that clip fail.
class StandIn : public Bench::Engine {
public:
    // A loadFailure makes load throw that message; left empty, loading succeeds.
    StandIn(QString name, std::map<QString, QString> answers,
            std::optional<QString> loadFailure = std::nullopt)
        : shown(std::move(name)), answers(std::move(answers)), loadFailure(std::move(loadFailure)) {
    }
    QString name() const override { return shown; }
    Task<void> load() override {
        // The wait comes before the failure check, so a failing load takes its time too. These 1.5
        // virtual seconds are the load time in the expected reports.
        co_await Sleep(1.5, {});
        if (loadFailure)
            throw SpeechRecognition::Error(*loadFailure);
    }
    Task<QString> transcribe(QString url, std::vector<float>) override {
        // The source of the 250 ms/clip in the reports; a clip without an answer also waits before
        // it fails.
        co_await Sleep(0.25, {});
        // Looks up the name without folder and last extension, so a-clean.wav is found as a-clean.
        // The samples are ignored.
        const auto found = answers.find(QFileInfo(url).completeBaseName());
        if (found == answers.end())
            throw SpeechRecognition::Error("nothing heard");
        co_return found->second;
    }

private:
    QString shown;
    std::map<QString, QString> answers;
    std::optional<QString> loadFailure;
};

// The output is split at line ends. As it ends in a newline, the last entry is an empty string,
// which the expected lists include.
struct Result {
    bool passed = false;
    QStringList lines;
};

class BenchRun : public testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    // A clip of a tenth of a second of quiet tone with its reference beside it.
    void clip(const QString& file, const QString& reference) {
        // Bench::write adds the extensions itself, so it gets the path without one.
        const QString base = folder.filePath(QFileInfo(file).completeBaseName());
        ASSERT_TRUE(Bench::write(std::vector<float>(1600, 0.1f), reference, base));
        // Other extensions are made by renaming the wave file: the content stays wave data and the
        // text keeps its name beside it.
        if (!file.endsWith(".wav")) {
            ASSERT_TRUE(QFile::rename(base + ".wav", folder.filePath(file)));
        }
    }

    // An empty dir means the fixture's own folder, and an empty only means no filter.
    Result bench(std::function<Bench::Roster()> roster, std::optional<QString> only = {},
                 QString dir = {}) {
        std::optional<bool> passed;
        testing::internal::CaptureStdout();
        spawn(Bench::run(dir.isEmpty() ? folder.path() : dir, std::move(only), std::move(roster)),
              [&passed](Outcome<bool> outcome) { passed = outcome.take(); });
        for (int step = 0; step < 10000 && !passed; ++step)
            clock->advance(0.05);
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_TRUE(passed.has_value()) << "the run did not end";
        return {passed.value_or(false), out.split('\n')};
    }

    QTemporaryDir folder;
    Runtime::Sim::VirtualScheduler* clock = nullptr;
};

template <class... Engines> std::function<Bench::Roster()> engines(Engines... made) {
    // std::function needs a callable that can be copied, so the engines sit behind a shared
    // pointer. Each call hands out fresh copies, which lets one roster function serve several
    // runs.
    auto shared = std::make_shared<std::vector<std::shared_ptr<StandIn>>>(
        std::vector<std::shared_ptr<StandIn>>{std::make_shared<StandIn>(std::move(made))...});
    return [shared] {
        Bench::Roster roster;
        for (const auto& engine : *shared)
            roster.push_back(std::make_unique<StandIn>(*engine));
        return roster;
    };
}

TEST_F(BenchRun, EachEngineReportsItsRatesByConditionAndItsSpeed) {
    // Written in reverse order on purpose: the report must not depend on the order in which files
    // were made.
    clip("b-noisy.wav", "Call me at 9:30.");
    clip("a-clean.wav", "Send the report now");
    const auto roster = engines(
        StandIn("Exact",
                {{"a-clean", "send the report now"}, {"b-noisy", "call me at nine thirty"}}),
        StandIn("Sloppy", {{"a-clean", "send report"}, {"b-noisy", "call me at nine thirty"}}));
    const auto run = bench(roster);
    EXPECT_TRUE(run.passed);
    // Sloppy drops two of the four words in a-clean, so clean is 50%. The overall rate pools the
    // words, 2 errors in 4 + 5 = 9 words or 22.2%, rather than averaging the two clips to 25%.
    // Conditions without clips show a dash, and 0.2 seconds of audio prints as 0s.
    EXPECT_EQ(run.lines, (QStringList{
                             "BENCH: 2 clips, 0s of audio",
                             "",
                             "Exact",
                             "  WER  all   0.0%   clean   0.0%   noisy   0.0%   fast    –     "
                             "yours    –  ",
                             "  speed 250 ms/clip   load 1.5s",
                             "",
                             "Sloppy",
                             "  WER  all  22.2%   clean  50.0%   noisy   0.0%   fast    –     "
                             "yours    –  ",
                             "  speed 250 ms/clip   load 1.5s",
                             "",
                             "",
                         }));
}

TEST_F(BenchRun, AnEngineWhoseEveryClipFailsShowsPlaceholdersAndFailsTheRun) {
    clip("a-clean.wav", "one two three");
    clip("b-fast.wav", "four five six");
    const auto run = bench(
        engines(StandIn("Deaf", {}),
                StandIn("Exact", {{"a-clean", "one two three"}, {"b-fast", "four five six"}})));
    EXPECT_FALSE(run.passed);
    // Failed clips are counted as failures and not scored, so the rates are dashes and not 100%.
    // The slice skips the heading and the blank line after it.
    EXPECT_EQ(run.lines.mid(2, 3),
              (QStringList{"Deaf",
                           "  WER  all    –     clean    –     noisy    –     fast    –     "
                           "yours    –  ",
                           "  speed 0 ms/clip   load 1.5s   failures 2"}));
    // The engine after the failing one still gets its turn.
    EXPECT_EQ(run.lines.mid(6, 3).value(0), "Exact");
    EXPECT_EQ(run.lines.mid(run.lines.size() - 2),
              (QStringList{"BENCH FAIL: one or more engines did not complete", ""}));
}

TEST_F(BenchRun, OnlyTheFirstTwelveMissesOfThreeOrMoreErrorsAreListed) {
    std::map<QString, QString> heard;
    for (int i = 0; i < 8; ++i) {
        // The number is padded to two digits, c00 to c07, so path order equals counting order.
        const QString name = QString("c%1-clean").arg(i, 2, 10, QChar('0'));
        clip(name + ".wav", "alpha beta gamma delta");
        // Clip 0 lacks two of four words, which stays under the limit of three errors; the other
        // seven lack three.
        heard[name] = i == 0 ? "alpha beta" : "alpha";
    }
    const auto run = bench(engines(StandIn("First", heard), StandIn("Second", heard)));
    // Poor recognition alone doesn't fail a run: each engine gets 2 + 7 * 3 = 23 of 32 words wrong
    // here and it still passes.
    EXPECT_TRUE(run.passed);
    const auto header = run.lines.indexOf("Worst misses (3+ word errors):");
    ASSERT_GE(header, 0);
    // Each miss takes three lines: engine, reference and what was heard. Twelve of them plus the
    // empty entry after the last newline make 37.
    const QStringList listed = run.lines.mid(header + 1);
    // Seven misses each (the clip with two errors is not one): the first engine's seven, then
    // five of the second's, in clip order.
    ASSERT_EQ(listed.size(), 12 * 3 + 1);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(listed[i * 3], i < 7 ? "  [First]" : "  [Second]") << i;
        EXPECT_EQ(listed[i * 3 + 1], "    ref: alpha beta gamma delta");
        EXPECT_EQ(listed[i * 3 + 2], "    got: alpha");
    }
}

const QStringList rosterNames{"Streaming transducer (English)", "Parakeet TDT v2 (English)",
                              "Pocketsphinx", "Pocketsphinx + dictionary hints"};

TEST_F(BenchRun, TheFilterKeepsEnginesWhoseNameHoldsItInAnyCase) {
    clip("a-clean.wav", "hello");
    // Builds new engines on each call, as the function is used for four runs below.
    const auto roster = [] {
        Bench::Roster made;
        for (const QString& name : rosterNames)
            made.push_back(
                std::make_unique<StandIn>(name, std::map<QString, QString>{{"a-clean", "hello"}}));
        return made;
    };
    const struct {
        const char* only;
        QStringList expected;
    } cases[] = {
        {"pocketsphinx", {rosterNames[2], rosterNames[3]}},
        {"HINTS", {rosterNames[3]}},
        {"v2", {rosterNames[1]}},
    };
    for (const auto& item : cases) {
        const auto run = bench(roster, QString(item.only));
        EXPECT_TRUE(run.passed) << item.only;
        QStringList reported;
        // An engine that ran has its bare name on a line of its own, so exact matches give the
        // engines in report order.
        for (const QString& line : run.lines)
            if (rosterNames.contains(line))
                reported << line;
        EXPECT_EQ(reported, item.expected) << item.only;
    }
    // A filter that matches nothing fails the run, but only after the clips were counted, so the
    // heading is still printed.
    const auto none = bench(roster, QString("whisper"));
    EXPECT_FALSE(none.passed);
    EXPECT_EQ(none.lines, (QStringList{"BENCH: 1 clips, 0s of audio", "",
                                       "BENCH FAIL: no engine matches whisper", ""}));
}

TEST_F(BenchRun, AnEngineThatDoesNotLoadIsReportedAndFailsTheRun) {
    clip("a-clean.wav", "hello");
    const auto run = bench(engines(
        StandIn("Hub engine", {}, QString("The Internet connection appears to be offline.")),
        StandIn("Local engine", {{"a-clean", "hello"}})));
    EXPECT_FALSE(run.passed);
    // A failed load takes one line with its message and gets no rates. The next engine runs as
    // usual, yet the run as a whole fails.
    EXPECT_EQ(run.lines.mid(2), (QStringList{
                                    "Hub engine: load failed: The Internet connection appears "
                                    "to be offline.",
                                    "",
                                    "Local engine",
                                    "  WER  all   0.0%   clean   0.0%   noisy    –     fast    –  "
                                    "   yours    –  ",
                                    "  speed 250 ms/clip   load 1.5s",
                                    "",
                                    "BENCH FAIL: one or more engines did not complete",
                                    "",
                                }));
}

TEST_F(BenchRun, AFolderWithoutClipsFailsAtOnce) {
    const auto roster = engines(StandIn("Exact", {}));
    const QString missing = folder.filePath("nowhere");
    EXPECT_EQ(bench(roster, {}, missing).lines,
              (QStringList{"BENCH FAIL: no clips in " + missing, ""}));
    // An audio file without a text beside it is not a clip, so this folder counts as empty too.
    QFile orphan(folder.filePath("a-clean.wav"));
    ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
    EXPECT_FALSE(bench(roster).passed);
}

TEST_F(BenchRun, ClipsAreTheAudioFilesWithTheirTextInPathOrder) {
    clip("b-clean.wav", "bee");
    clip("a-fast.wav", "ay");
    clip("take-noisy.aiff", "take");
    // Ends in clean without a hyphen before it and is still listed under that condition; a name
    // with no known ending, such as mine, falls under yours.
    clip("unclean.wav", "unclean");
    clip("mine.wav", "mine");
    clip("\u00e9-clean.wav", "composed");
    // Sorting goes by the composed form. By its raw characters this name starts with a plain e and
    // would come before mine.wav instead of last.
    clip("e\u0301z-clean.wav", "decomposed");
    clip("upper.WAV", "ignored: the extension is case-sensitive");
    clip("lost-clean.wav", "its text is gone");
    QFile::remove(folder.filePath("lost-clean.txt"));
    QFile broken(folder.filePath("broken-clean.wav"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not audio");
    broken.close();
    // The broken clip gets a valid text, so its unreadable audio is the only reason left to drop
    // it.
    QFile(folder.filePath("b-clean.txt")).copy(folder.filePath("broken-clean.txt"));
    // A folder whose name ends in .wav must not be taken for an audio file.
    QDir(folder.path()).mkdir("sub.wav");

    QStringList found;
    for (const auto& clip : Bench::clips(folder.path()))
        found << QFileInfo(clip.url).fileName() + " " + clip.condition + " " + clip.reference;
    EXPECT_EQ(found, (QStringList{
                         "a-fast.wav fast ay",
                         "b-clean.wav clean bee",
                         "mine.wav yours mine",
                         "take-noisy.aiff noisy take",
                         "unclean.wav clean unclean",
                         // Both names start with U+00E9 once composed, and "-" comes before "z".
                         "\u00e9-clean.wav clean composed",
                         "e\u0301z-clean.wav clean decomposed",
                     }));
}

} // namespace

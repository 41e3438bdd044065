#include "Install.h"
#include "Modes/SelfTests.h"
#include "Platform/AudioFile.h"
#include "Runtime/VirtualScheduler.h"
#include "Tools/Bench.h"
#include "Tools/BenchPrep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using SpeechSynthesizer::Voice;

struct Spoken {
    QString text;
    Voice voice;
    std::optional<int> wordsPerMinute;
};

// Values a 16-bit file holds exactly, so that what is read back is what was spoken.
std::vector<float> speech(std::size_t index) {
    // The index sets both the length and the values, so two calls never give equal clips: call 0
    // has 800 samples and call 94 has 894.
    std::vector<float> samples(800 + index);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int((i * 37 + index) % 2000) - 1000) / 32768.0f;
    return samples;
}

class BenchPrep : public testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        // Only the path is set here. The clip maker has to create the folder, which lets a test
        // put something else in its place first.
        dir = folder.filePath("clips");
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    // A synthesiser that writes a short, distinct clip for every call and keeps what it was asked.
    Bench::Speaker standIn(std::function<void(const QString& path)> alsoDo = {}) {
        // alsoDo is captured by copy because the speaker outlives this call; the fixture is
        // captured by pointer and must outlive the speaker.
        return [this, alsoDo](const QString& text, const QString& path, const Voice& voice,
                              std::optional<int> wordsPerMinute) {
            // Held for the whole call, so that the number of calls read for the clip is still the
            // position at which this call is stored.
            std::lock_guard guard(lock);
            Platform::AudioFile::writeWav16(path, speech(calls.size()), 16000);
            calls.push_back({text, voice, wordsPerMinute});
            if (alsoDo)
                alsoDo(path);
            return 0;
        };
    }

    struct Result {
        bool passed = false;
        QString output;
    };
    Result prep(Bench::Speaker speak) {
        // Stays empty until the coroutine ends, which tells a run that failed from one that never
        // finished.
        std::optional<bool> passed;
        testing::internal::CaptureStdout();
        spawn(Bench::prep(dir, std::move(speak)),
              [&passed](Outcome<bool> outcome) { passed = outcome.take(); });
        // The cap on steps turns a coroutine that keeps waiting into a test failure rather than an
        // endless loop.
        for (int step = 0; step < 100000 && !passed; ++step)
            clock->runUntilIdle();
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_TRUE(passed.has_value()) << "the clip maker did not end";
        return {passed.value_or(false), out};
    }

    QStringList files(const QString& filter) const {
        // Hidden entries and folders are listed too, so a leftover scratch file counts even if its
        // name starts with a dot.
        return QDir(dir).entryList({filter}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
    }

    QTemporaryDir folder;
    QString dir;
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    std::mutex lock;
    std::vector<Spoken> calls;
};

QString read(const QString& path) {
    // A file that can't be opened reads as an empty string, which never equals a spoken sentence.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(BenchPrep, EveryVoiceSpeaksEverySentenceCleanFastAndInNoise) {
    const auto made = prep(standIn());
    EXPECT_TRUE(made.passed);
    // 8 voices, 12 sentences and 3 conditions make 288 clips, each with a wave and a text file,
    // hence 576 files below.
    EXPECT_EQ(made.output, "BENCH PREP OK: 288 clips in " + dir + "\n");
    EXPECT_EQ(files("*.wav").size(), 288);
    EXPECT_EQ(files("*.txt").size(), 288);
    EXPECT_EQ(files("*").size(), 576) << "no scratch file is left";
    EXPECT_TRUE(QFileInfo::exists(dir + "/v0-s0-clean.wav"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/v7-s11-noisy.wav"));

    // Two calls per sentence, not three: the noisy clip is made from the clean one. Calls come by
    // voice, then sentence, clean before fast, so voice 3 with sentence 11 sits at (36 + 11) * 2 =
    // 94 and 95.
    ASSERT_EQ(calls.size(), 8u * 12 * 2);
    // Voice 3 (Moira), sentence 11: its clean and its fast rendition.
    const Spoken& clean = calls[(3 * 12 + 11) * 2];
    const Spoken& fast = calls[(3 * 12 + 11) * 2 + 1];
    EXPECT_EQ(clean.text, Bench::sentences[11]);
    EXPECT_EQ(clean.voice, (Voice{SpeechSynthesizer::Program::espeakNg, "en-gb-scotland+f3"}));
    EXPECT_FALSE(clean.wordsPerMinute.has_value());
    EXPECT_EQ(fast.wordsPerMinute, 230);
    for (const char* condition : {"clean", "fast", "noisy"})
        EXPECT_EQ(read(dir + "/v3-s11-" + condition + ".txt"), Bench::sentences[11]) << condition;
}

TEST_F(BenchPrep, TheNoisyClipIsTheCleanOneInSeededRoomNoise) {
    prep(standIn());
    // The index is the position of the clean call, 94 for v3-s11 as above. The seed depends on
    // voice and sentence: 311 is 3 * 100 + 11.
    for (const auto& [stem, index, seed] : {std::tuple{"v0-s0", 0, 0}, {"v3-s11", 94, 311}}) {
        const auto clean = SelfTests::loadSamples(dir + "/" + stem + "-clean.wav");
        ASSERT_EQ(clean, speech(std::size_t(index))) << stem;
        const auto expected = Bench::addNoise(clean, 10, std::uint64_t(seed));
        const auto noisy = SelfTests::loadSamples(dir + "/" + stem + "-noisy.wav");
        ASSERT_EQ(noisy.size(), expected.size());
        // Mixed samples fall between 16-bit steps, so storing them may shift each by up to one
        // step; the clean clip above is compared exactly.
        for (std::size_t i = 0; i < noisy.size(); ++i)
            ASSERT_NEAR(noisy[i], expected[i], 1.0 / 32768) << stem << " " << i;
    }
}

TEST_F(BenchPrep, OnlyClipsWhoseFilesWereWrittenCount) {
    // A folder holds the name of one clean wave, so that clip can't be stored. The fast and noisy
    // clips of the same sentence still count, leaving 288 - 1.
    QDir().mkpath(dir + "/v0-s0-clean.wav");
    const auto made = prep(standIn());
    EXPECT_TRUE(made.passed);
    EXPECT_EQ(made.output, "BENCH PREP OK: 287 clips in " + dir + "\n");
}

TEST_F(BenchPrep, WithNoClipWrittenTheCountIsZeroAndTheModeFails) {
    // Every clip's text file is already a folder.
    const auto made = prep(standIn([](const QString& path) {
        // Cutting at the last hyphen leaves voice and sentence, so the first call for a sentence
        // already blocks the text of all three conditions.
        const QString stem = path.left(path.lastIndexOf('-'));
        for (const char* condition : {"clean", "fast", "noisy"})
            QDir().mkpath(stem + "-" + condition + ".txt");
    }));
    EXPECT_FALSE(made.passed);
    EXPECT_EQ(made.output, "BENCH PREP FAIL: no clip was made in " + dir +
                               ": no voice could speak, or the files could not be written\n");
}

TEST_F(BenchPrep, AFileWhereTheFolderShouldBeFailsBeforeAnyVoiceSpeaks) {
    // Opening for writing creates an empty file at the very path where the clip folder should go.
    QFile file(dir);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto made = prep(standIn());
    EXPECT_FALSE(made.passed);
    EXPECT_EQ(made.output, "BENCH PREP FAIL: couldn't make the folder " + dir +
                               ": a file of that name is there\n");
    EXPECT_TRUE(calls.empty());
}

// The speech programs themselves, stood in for on the search path.
class BenchPrepPrograms : public BenchPrep {
protected:
    void SetUp() override {
        BenchPrep::SetUp();
        path = qgetenv("PATH");
        // The scripts' folder goes in front so they win over installed programs; the old path
        // stays behind it because the scripts need grep, cp and sleep.
        qputenv("PATH", bin.path().toUtf8() + ":" + path);
    }
    void TearDown() override {
        // The search path and the time limit belong to the whole process, so without this they
        // would leak into later tests.
        qputenv("PATH", path);
        SpeechSynthesizer::timeLimit = 60;
        BenchPrep::TearDown();
    }
    void program(const QString& name, const QByteArray& script) {
        QFile file(bin.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + "\n");
        file.close();
        // The file is closed before it is made executable, since a script still open for writing
        // may refuse to start.
        file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }

    QByteArray path;
    QTemporaryDir bin;
};

// The script uses exec for sleep, so the hanging process is the very one that was started, and
// killing it leaves no child behind.
TEST_F(BenchPrepPrograms, AHungVoiceIsKilledAndItsRenditionSkipped) {
    // flite's slt hangs on the first sentence; flite otherwise says a fixture, and espeak-ng
    // always fails.
    program("flite", "while [ $# -gt 0 ]; do\n"
                     "  case $1 in -voice) voice=$2;; -f) text=$2;; -o) out=$2;; esac; shift\n"
                     "done\n"
                     "[ \"$voice\" = slt ] && grep -q Thursday \"$text\" && exec sleep 30\n"
                     "exec cp " TAVRIN_SOURCE_DIR "/tests/Support/fixtures/silence.wav \"$out\"");
    program("espeak-ng", "exit 3");
    // Well past what the stand-in needs on a loaded machine, well short of the hang.
    SpeechSynthesizer::timeLimit = 1.5;
    const auto made = prep(SpeechSynthesizer::speak);
    EXPECT_TRUE(made.passed);
    // Four flite voices, twelve sentences, three clips each, but for slt's first sentence.
    EXPECT_EQ(made.output, "BENCH PREP OK: 141 clips in " + dir + "\n");
    // Both renditions of this sentence hang, and without a clean one there is nothing to add noise
    // to, so three clips drop out: 4 * 12 * 3 - 3 = 141.
    EXPECT_FALSE(QFileInfo::exists(dir + "/v0-s0-clean.wav"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/v0-s0-fast.wav"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/v0-s1-noisy.wav"));
    // 141 clips with two files each; a skipped clip leaves no text behind either.
    EXPECT_EQ(files("*").size(), 282) << "no scratch file is left";
}

} // namespace

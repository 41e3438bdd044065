#include "Install.h"
#include "LogLines.h"
#include "ModelProcesses.h"
#include "ProtobufBytes.h"
#include "Runtime/RealScheduler.h"
#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/ModelManifest.h"
#include "Speech/Linux/ModelProcess.h"
#include "Speech/Linux/ModelTrial.h"
#include "Speech/Linux/PocketsphinxSpeech.h"
#include "Speech/Linux/SherpaTransducer.h"
#include "TransducerModels.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

using Speech::SpeechRecognition;
namespace Transducer = Speech::Linux::SherpaTransducer;

namespace {

QString transcriptionOf(const QJsonObject& result) {
    return result.value("text").toString().trimmed();
}

class TransducerTest : public ::testing::Test {
protected:
    // The presence check is the model store's own.
    void SetUp() override {
        Speech::setSpeechModels(std::make_unique<Speech::Linux::LinuxSpeechModels>());
        folder = dir.filePath("parakeet");
        makeModel(folder);
    }
    void TearDown() override { Speech::setSpeechModels(nullptr); }

    SpeechRecognition::Transcription hear(const std::vector<float>& samples) {
        const auto recognizer = package.makeRecognizer();
        recognizer->initialize(package.loadModels(folder, SpeechRecognition::ModelVersion::v2));
        const auto state = recognizer->makeDecoderState(2);
        return recognizer->transcribe(samples, *state, std::nullopt);
    }

    QTemporaryDir dir;
    QString folder;
    Speech::Linux::PocketsphinxSpeech package;
};

TEST_F(TransducerTest, TheModelIsHeardThroughTheLibraryWithItsWordsAndTimes) {
    EXPECT_TRUE(Transducer::present(folder));
    const auto heard = hear(std::vector<float>(16000, 0.01f));
    EXPECT_EQ(heard.text, "hello world");
    ASSERT_TRUE(heard.tokenTimings.has_value());
    ASSERT_EQ(heard.tokenTimings->size(), 2u);
    const auto& words = *heard.tokenTimings;
    EXPECT_EQ(words[0].token, "hello");
    EXPECT_EQ(words[1].token, "world");
    EXPECT_DOUBLE_EQ(words[0].startTime, 0.0);
    EXPECT_NEAR(words[1].startTime, 0.01, 1e-6);
    EXPECT_NEAR(words[1].endTime, 0.02, 1e-6);
    EXPECT_GT(heard.confidence, 0.99f);
    EXPECT_LE(heard.confidence, 1.0f);
}

// A model whose pieces hold the piece mark inside them and a flood of combining marks: what is
// heard is text, its words apart, the accents cut to as many as any script writes, in the words
// whose times the booster reads too.
TEST_F(TransducerTest, PiecesAreHeardAsText) {
    const QString mark(QChar(0x2581));
    const QString accents(50, QChar(0x0301));
    makeModel(folder, {"--answer",
                       mark + "please" + mark + "wire" + mark + "the" + mark + "mone" + accents +
                           "y" + mark + "now.",
                       "--from-frames", "700"});
    const QString money = "mone" + QString(8, QChar(0x0301)) + "y";
    const auto heard = hear(std::vector<float>(10 * 16000, 0.01f));
    EXPECT_EQ(heard.text, "please wire the " + money + " now.");
    ASSERT_TRUE(heard.tokenTimings.has_value());
    QStringList words;
    for (const auto& word : *heard.tokenTimings)
        words << word.token;
    EXPECT_EQ(words, (QStringList{"please", "wire", "the", money, "now."}));
}

TEST(TransducerThreads, AreHalfTheCoresUpToFour) {
    const int cores = int(std::thread::hardware_concurrency());
    EXPECT_EQ(Transducer::threads(), std::clamp(cores / 2, 1, 4));
}

TEST_F(TransducerTest, ABrokenModelIsRefusedWithItsReasonBeforeTheLibrarySeesIt) {
    const auto vocabularySize = [](const QString& value) {
        return [=](const QString& folder) {
            editModel(folder + "/encoder.int8.onnx", setMetadata("vocab_size", value));
        };
    };
    std::vector<Damage> cases = damages();
    // A final line feed still leaves a count too large to read; a carriage return does not.
    cases.push_back({"a vocab_size too large to read, then a line feed",
                     vocabularySize("99999999999999999999\\n"),
                     "the encoder's vocab_size 99999999999999999999\n is beyond any speech model's",
                     Speech::RefusalKind::mismatched});
    cases.push_back({"a vocab_size too large to read, then a carriage return",
                     vocabularySize("99999999999999999999\\r"),
                     "the encoder's vocab_size \"99999999999999999999\r\" is not a count",
                     Speech::RefusalKind::mismatched});
    for (const auto& damage : cases) {
        QDir(folder).removeRecursively();
        makeModel(folder);
        damage.apply(folder);
        try {
            package.loadModels(folder, SpeechRecognition::ModelVersion::v2);
            ADD_FAILURE() << damage.what << ": loaded";
        } catch (const SpeechRecognition::UnusableModel& error) {
            EXPECT_TRUE(error.description.startsWith(damage.reason))
                << damage.what << ": " << error.description.toStdString();
            EXPECT_EQ(error.kind, damage.kind) << damage.what;
        }
    }
}

// The checks refuse only what the library cannot run: what it takes still loads and is heard.
TEST_F(TransducerTest, ModelsTheLibraryTakesAreNotRefused) {
    const auto encoder = [this](const QString& code) {
        editModel(folder + "/encoder.int8.onnx", code);
    };
    const std::pair<const char*, std::function<void()>> variants[]{
        {"no normalisation, written \"NA\"",
         [&] {
             encoder(setMetadata("normalize_type", "NA"));
         }},
        {"per-feature normalisation",
         [&] {
             encoder(setMetadata("normalize_type", "per_feature"));
         }},
        {"a feature count of 0, which means the default",
         [&] {
             encoder(setMetadata("feat_dim", "0"));
         }},
        {"no durations and a url without \"tdt\"",
         [&] {
             encoder(setMetadata("url", "tiny-parakeet-for-tests"));
             editModel(folder + "/joiner.int8.onnx", joinerWithoutDurations);
         }},
        {"a blank line at the end of tokens.txt",
         [&] {
             rewrite(folder + "/tokens.txt", [](QByteArray bytes) { return bytes + "\n"; });
         }},
    };
    for (const auto& [what, apply] : variants) {
        QDir(folder).removeRecursively();
        makeModel(folder);
        apply();
        try {
            EXPECT_EQ(hear(std::vector<float>(16000, 0.01f)).text, "hello world") << what;
        } catch (const SpeechRecognition::Error& error) {
            ADD_FAILURE() << what << ": " << error.description.toStdString();
        }
    }
}

// A program in the child's place, at `name` in `dir`: Python that says the model loaded and
// then runs `passes` on the requests it is given.
QString childProgram(const QTemporaryDir& dir, const QString& name, const QByteArray& passes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/usr/bin/python3\nimport os, signal, struct, sys, time\n"
               "print('ready', flush=True)\n" +
               passes);
    file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    return path;
}

// A program in the child's place that loads any model and then hears nothing in anything it is
// given, to show whether a trial ran.
QString deafProgram(const QTemporaryDir& dir) {
    return childProgram(dir, "deaf",
                        "while (head := sys.stdin.buffer.read(4)):\n"
                        "    sys.stdin.buffer.read(4 * struct.unpack('=I', head)[0])\n"
                        "    print('{\"text\": \"\"}', flush=True)\n");
}

// A clean trial is noted with the files' stamps: the same files are not tried again, and any
// change to one of them, even to the same bytes, is.
TEST_F(TransducerTest, ATrialApartRunsOncePerVersionOfTheFiles) {
    namespace Trial = Speech::Linux::ModelTrial;
    using Speech::Linux::ModelProcess;
    const QString deaf = deafProgram(dir);
    const QString refusal = "it heard none of the words of 4.8 s of speech";
    try {
        ModelProcess process(folder, deaf);
        ADD_FAILURE() << "a model that hears nothing passed its trial";
    } catch (const SpeechRecognition::UnusableModel& error) {
        EXPECT_EQ(error.description, refusal);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + Trial::recordName));

    ASSERT_NO_THROW(ModelProcess process(folder));
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + Trial::recordName));
    EXPECT_NO_THROW(ModelProcess process(folder, deaf));

    QFile tokens(folder + "/tokens.txt");
    ASSERT_TRUE(tokens.open(QIODevice::ReadWrite));
    const QByteArray same = tokens.readAll();
    tokens.seek(0);
    tokens.write(same);
    tokens.close();
    try {
        ModelProcess process(folder, deaf);
        ADD_FAILURE() << "the changed files were not tried again";
    } catch (const SpeechRecognition::UnusableModel& error) {
        EXPECT_EQ(error.description, refusal);
    }
}

// A model that passes its trial and then fails on a longer dictation, here by asking for memory
// by the speech's length: the pass fails with the reason, the model's trial is forgotten, and
// the child is gone.
TEST_F(TransducerTest, AModelThatFailsOnADictationAfterItsTrialIsTriedAgain) {
    namespace Trial = Speech::Linux::ModelTrial;
    makeModel(folder, {"--allocation", "--from-frames", "700"});
    Speech::Linux::ModelProcess process(folder);
    ASSERT_TRUE(QFileInfo::exists(folder + "/" + Trial::recordName));
    EXPECT_EQ(transcriptionOf(process.decode(std::vector<float>(16000, 0.01f))), "hello world");
    try {
        process.decode(std::vector<float>(10 * 16000, 0.01f));
        ADD_FAILURE() << "ten seconds of speech passed";
    } catch (const SpeechRecognition::UnusableModel& error) {
        EXPECT_EQ(error.description, "it needed more memory than a speech model takes");
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + Trial::recordName));
    EXPECT_THROW(process.decode(std::vector<float>(16000, 0.01f)), SpeechRecognition::Error);
}

// A program in the child's place that loads any model, hears "hello world" in the first pass
// it is given (the trial's), and never answers another.
QString stallingProgram(const QTemporaryDir& dir) {
    return childProgram(dir, "stalling",
                        "head = sys.stdin.buffer.read(4)\n"
                        "sys.stdin.buffer.read(4 * struct.unpack('=I', head)[0])\n"
                        "print('{\"text\": \"hello world\"}', flush=True)\n"
                        "time.sleep(600)\n");
}

// A program in the child's place that loads any model, hears "hello world" in the trial's pass
// at once, and in every later pass after half as long again as the speech it is given lasts.
QString slowerThanSpeechProgram(const QTemporaryDir& dir) {
    return childProgram(dir, "slower",
                        "first = True\n"
                        "while (head := sys.stdin.buffer.read(4)):\n"
                        "    count = struct.unpack('=I', head)[0]\n"
                        "    sys.stdin.buffer.read(4 * count)\n"
                        "    if not first:\n"
                        "        time.sleep(1.5 * count / 16000)\n"
                        "    first = False\n"
                        "    print('{\"text\": \"hello world\"}', flush=True)\n");
}

// Models that pass their trial and then answer a dictation with what no speech could have said,
// or too slowly: each is refused at that pass, of its kind, before anything works on its
// answer, its trial is forgotten and its process is gone.
TEST_F(TransducerTest, APassWhoseAnswerNoSpeechCarriesOrThatIsSlowerThanTheSpeechIsRefused) {
    namespace Trial = Speech::Linux::ModelTrial;
    using Kind = Speech::RefusalKind;
    // The trial's speech four times as loud, clipped.
    std::vector<float> loud = Trial::speech().samples;
    for (float& sample : loud)
        sample = std::clamp(sample * 4, -1.0f, 1.0f);
    const std::vector<float> tenSeconds(10 * 16000, 0.01f), oneSecond(16000, 0.01f),
        speech(Trial::speech().samples.begin(), Trial::speech().samples.begin() + 40000);
    struct Case {
        const char* what;
        QStringList options;
        QString program; // in the child's place; empty for this program's own
        const std::vector<float>& samples;
        Kind kind;
        QString reason;
    };
    const Case cases[]{
        {"words of 65 letters, five pieces a frame, past 700 frames",
         {"--flood", "--from-frames", "700"},
         {},
         tenSeconds,
         Kind::overlong,
         "its answer over 10.0 s of speech holds 2500 words, more than the speech can carry"},
        {"NaN scores on loud speech",
         {"--nan-above", "-5"},
         {},
         loud,
         Kind::meaningless,
         "its scores over 4.8 s of speech are not finite numbers"},
        {"no answer after the trial's",
         {},
         stallingProgram(dir),
         oneSecond,
         Kind::slow,
         "its pass over 1.0 s of speech took longer than 2 s"},
        {"half as slow again as the speech",
         {},
         slowerThanSpeechProgram(dir),
         speech,
         Kind::slow,
         "its pass over 2.5 s of speech took longer than 2.5 s"},
    };
    for (const auto& c : cases) {
        QDir(folder).removeRecursively();
        makeModel(folder, c.options);
        std::optional<Speech::Linux::ModelProcess> process;
        if (c.program.isEmpty())
            process.emplace(folder);
        else
            process.emplace(folder, c.program);
        ASSERT_TRUE(QFileInfo::exists(folder + "/" + Trial::recordName)) << c.what;
        try {
            process->decode(c.samples);
            ADD_FAILURE() << c.what << ": its answer was taken";
        } catch (const SpeechRecognition::UnusableModel& error) {
            EXPECT_EQ(error.kind, c.kind) << c.what;
            EXPECT_EQ(error.description, c.reason) << c.what;
        }
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + Trial::recordName)) << c.what;
        EXPECT_THROW(process->decode(std::vector<float>(16000, 0.01f)), SpeechRecognition::Error)
            << c.what;
    }
}

// A program in the child's place that loads any model and ends itself by SIGKILL at the first
// pass it is given, as another process's kill would end it.
QString killedProgram(const QTemporaryDir& dir) {
    return childProgram(dir, "killed",
                        "sys.stdin.buffer.read(4)\nos.kill(os.getpid(), signal.SIGKILL)\n");
}

// A child ended by a signal this program did not send, as the system ends the largest process
// when the computer runs out of memory, says nothing of the model: at its trial or at a pass,
// it is no refusal of the model, and a trial it passed stands.
TEST_F(TransducerTest, AChildEndedFromOutsideIsNoRefusalOfTheModel) {
    namespace Trial = Speech::Linux::ModelTrial;
    using Speech::Linux::ModelProcess;
    const auto endedFromOutside = [](const std::function<void()>& run, const QString& reason) {
        try {
            run();
            ADD_FAILURE() << "the child's end went unnoticed";
        } catch (const SpeechRecognition::UnusableModel& error) {
            ADD_FAILURE() << "refused: " << error.description.toStdString();
        } catch (const SpeechRecognition::Error& error) {
            EXPECT_TRUE(Speech::fromOutside(error.kind)) << error.description.toStdString();
            EXPECT_EQ(error.description, reason);
        }
    };
    endedFromOutside([&] { ModelProcess process(folder, killedProgram(dir)); },
                     "its trial pass over 4.8 s of speech was ended from outside by signal 9 "
                     "(Killed)");
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + Trial::recordName));

    ModelProcess process(folder);
    ASSERT_TRUE(QFileInfo::exists(folder + "/" + Trial::recordName));
    const auto children = modelProcessesOf(::getpid());
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(::kill(children.begin()->first, SIGKILL), 0);
    endedFromOutside([&] { process.decode(std::vector<float>(16000, 0.01f)); },
                     "its pass over 1.0 s of speech was ended from outside by signal 9 (Killed)");
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + Trial::recordName)) << "its trial was forgotten";
}

// A child stopped from outside (a debugger, a job-control stop) answers nothing however long it
// is waited for, and says nothing of the model: the pass ends as soon as the stop is seen, long
// before its time has passed, it is no refusal, and the trial stands.
TEST_F(TransducerTest, AChildStoppedFromOutsideEndsThePassAtOnceAndIsNoRefusal) {
    namespace Trial = Speech::Linux::ModelTrial;
    Speech::Linux::ModelProcess process(folder);
    ASSERT_TRUE(QFileInfo::exists(folder + "/" + Trial::recordName));
    const auto children = modelProcessesOf(::getpid());
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(::kill(children.begin()->first, SIGSTOP), 0);
    const std::vector<float> minute(60 * 16000, 0.01f);
    const QDeadlineTimer limit(Speech::Linux::ModelProcess::passLimit(minute.size()));
    try {
        process.decode(minute);
        ADD_FAILURE() << "a stopped child answered";
    } catch (const SpeechRecognition::UnusableModel& error) {
        ADD_FAILURE() << "refused: " << error.description.toStdString();
    } catch (const SpeechRecognition::Error& error) {
        EXPECT_TRUE(Speech::fromOutside(error.kind)) << error.description.toStdString();
        EXPECT_EQ(error.description, "its pass over 60.0 s of speech was stopped from outside");
    }
    EXPECT_FALSE(limit.hasExpired()) << "the pass waited out its time";
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + Trial::recordName)) << "its trial was forgotten";
    EXPECT_TRUE(modelProcessesOf(::getpid()).empty()) << "the stopped child was left behind";
}

TEST_F(TransducerTest, AFolderWithAFileMissingOrEmptyIsNoTransducerModel) {
    for (const QString& name : Transducer::files()) {
        makeModel(folder);
        QFile(folder + "/" + name).resize(0);
        EXPECT_FALSE(Transducer::present(folder)) << name.toStdString();
        QFile::remove(folder + "/" + name);
        EXPECT_FALSE(Transducer::present(folder)) << name.toStdString();
    }
}

// Files that are not those installed, of another size or not, are new files put over them: the
// model is still there, and its check leaves them in place for its load to try.
TEST_F(TransducerTest, FilesOtherThanThoseInstalledAreTheModelStill) {
    namespace Manifest = Speech::Linux::ModelManifest;
    const auto kind = Speech::ModelKind::transducer;
    const std::pair<const char*, std::function<void()>> changes[]{
        {"a line added to tokens.txt",
         [&] {
             rewrite(folder + "/tokens.txt", [](QByteArray bytes) { return bytes + "\n"; });
         }},
        {"a word of tokens.txt changed in place",
         [&] {
             rewrite(folder + "/tokens.txt",
                     [](QByteArray bytes) { return bytes.replace("hello", "jello"); });
         }},
    };
    for (const auto& [what, change] : changes) {
        QDir(folder).removeRecursively();
        makeModel(folder);
        ASSERT_TRUE(Manifest::write(folder, Manifest::measure(kind, folder)));
        ASSERT_FALSE(Speech::speechModels().damageIn(kind, folder)) << what;
        change();
        EXPECT_TRUE(Transducer::present(folder)) << what;
        const qint64 mark = logMark();
        EXPECT_FALSE(Speech::speechModels().damageIn(kind, folder)) << what;
        EXPECT_EQ(loggedSince(mark).filter("they are tried as new files").size(), 1) << what;
        EXPECT_TRUE(QFileInfo::exists(folder + "/tokens.txt")) << what;
    }
}

} // namespace

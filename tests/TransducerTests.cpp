/*
 * Follows a speech model folder from a tiny model made by a script to the words heard from it. The
 * fixture sets the speech model store, then builds the model in a temporary folder, and the tests
 * on it load it, damage it or ask whether it counts as present. Damage inside a file comes out of
 * loading as an error with its reason, while a missing, empty or resized file makes the presence
 * check false.
 */
#include "Platform/Linux/LinuxSpeechModels.h"
#include "Platform/Linux/ModelManifest.h"
#include "Platform/Linux/PocketsphinxSpeech.h"
#include "Platform/Linux/SherpaTransducer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using Platform::SpeechRecognition;
namespace Transducer = Platform::Linux::SherpaTransducer;

namespace {

// The tiny model the script makes: whatever it is given, it hears "hello world".
void makeModel(const QString& folder) {
    QProcess script;
    script.start("/usr/bin/python3", {TAVRIN_SOURCE_DIR "/scripts/make-transducer-model", folder});
    // The script has 60 seconds. A failed ASSERT leaves only this helper, so the calling test
    // still runs on.
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
}

class TransducerTest : public ::testing::Test {
protected:
    // The presence check is the model store's own.
    void SetUp() override {
        Platform::setSpeechModels(std::make_unique<Platform::Linux::LinuxSpeechModels>());
        folder = dir.filePath("parakeet");
        makeModel(folder);
    }
    // The store is set for the whole process, so it is taken back before the next test sets its
    // own.
    void TearDown() override { Platform::setSpeechModels(nullptr); }

    // The whole path in its needed order: load the files, initialize the recognizer with them,
    // make a decoder state from it, then transcribe. The state is a local, so nothing heard in one
    // call carries over to the next.
    SpeechRecognition::Transcription hear(const std::vector<float>& samples) {
        const auto recognizer = package.makeRecognizer();
        recognizer->initialize(package.loadModels(folder, SpeechRecognition::ModelVersion::v2));
        const auto state = recognizer->makeDecoderState(2);
        return recognizer->transcribe(samples, *state, std::nullopt);
    }

    // Members are destroyed in reverse order: the package goes before the directory that holds its
    // files is deleted.
    QTemporaryDir dir;
    QString folder;
    Platform::Linux::PocketsphinxSpeech package;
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

TEST(TransducerThreads, AreHalfTheCoresUpToFour) {
    const int cores = int(std::thread::hardware_concurrency());
    // On 6 cores this gives 3 and on 16 it gives 4. One core, or the 0 the standard library
    // returns when it cannot tell, still gives 1.
    EXPECT_EQ(Transducer::threads(), std::clamp(cores / 2, 1, 4));
}

// The library ends the process on a file it cannot use: each damage is found before it sees it.
TEST_F(TransducerTest, ADamagedModelIsRefusedWithItsReason) {
    const auto rewrite = [this](const QString& name,
                                const std::function<QByteArray(QByteArray)>& change) {
        // The file is read whole and closed before it is opened again, as opening it to truncate
        // would lose the bytes still to be changed.
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray changed = change(file.readAll());
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(changed);
    };
    struct Case {
        QString file;
        std::function<QByteArray(QByteArray)> change;
        QString reason;
    };
    const std::vector<Case> cases{
        {"encoder.int8.onnx", [](QByteArray bytes) { return bytes.left(bytes.size() / 2); },
         "encoder.int8.onnx is not a complete model file"},
        {"joiner.int8.onnx", [](QByteArray bytes) { return bytes.left(bytes.size() - 3); },
         "joiner.int8.onnx is not a complete model file"},
        {"decoder.int8.onnx", [](QByteArray) { return QByteArray("<html>not found</html>"); },
         "decoder.int8.onnx is not a complete model file"},
        {"tokens.txt", [](QByteArray bytes) { return bytes.replace("<blk> 3\n", ""); },
         "tokens.txt does not end with the blank token"},
        {"tokens.txt",
         [](QByteArray bytes) { return bytes.replace("<unk> 0\n", "<unk> 0\nx 1\n"); },
         "tokens.txt is damaged at line 3"},
        {"tokens.txt", [](QByteArray bytes) { return bytes + "<blk> 4\n"; },
         "tokens.txt does not match the encoder's vocabulary"},
    };
    for (const auto& damage : cases) {
        // A new model each round keeps one damage from hiding behind the one before it.
        makeModel(folder);
        rewrite(damage.file, damage.change);
        try {
            package.loadModels(folder, SpeechRecognition::ModelVersion::v2);
            // Reached only when the load did not throw; the remaining cases still run.
            ADD_FAILURE() << damage.reason.toStdString() << ": loaded";
        } catch (const SpeechRecognition::Error& error) {
            EXPECT_EQ(error.description, damage.reason);
        }
    }
}

TEST_F(TransducerTest, AFolderWithAFileMissingOrEmptyIsNoTransducerModel) {
    for (const QString& name : Transducer::files()) {
        makeModel(folder);
        // Emptied first and removed second, so both states are checked for each file while the
        // others stay whole.
        QFile(folder + "/" + name).resize(0);
        EXPECT_FALSE(Transducer::present(folder)) << name.toStdString();
        QFile::remove(folder + "/" + name);
        EXPECT_FALSE(Transducer::present(folder)) << name.toStdString();
    }
}

// A file whose size is not the one noted at install is no model, though none is empty.
TEST_F(TransducerTest, AFileOfAnotherSizeThanInstalledIsNoTransducerModel) {
    namespace Manifest = Platform::Linux::ModelManifest;
    const auto kind = Platform::ModelKind::transducer;
    // The sizes are noted while the files are intact; the check after it shows that the noted
    // sizes alone do not make the model absent.
    ASSERT_TRUE(Manifest::write(folder, Manifest::measure(kind, folder)));
    EXPECT_TRUE(Transducer::present(folder));
    QFile tokens(folder + "/tokens.txt");
    ASSERT_TRUE(tokens.open(QIODevice::Append));
    tokens.write("\n");
    // Closing writes the added byte out, so the presence check sees the new size on disk.
    tokens.close();
    EXPECT_FALSE(Transducer::present(folder));
}

} // namespace

#include "Dictation/ModelDownload.h"
#include "Dictation/Transcriber.h"
#include "Install.h"
#include "LogLines.h"
#include "Platform/Linux/LinuxSpeechModels.h"
#include "Platform/Linux/ModelManifest.h"
#include "Platform/Linux/PocketsphinxSpeech.h"
#include "Platform/Linux/SherpaTransducer.h"
#include "Platform/RealScheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using Platform::SpeechRecognition;
namespace Transducer = Platform::Linux::SherpaTransducer;

namespace {

// The tiny model the script makes: whatever it is given, it hears "hello world".
void makeModel(const QString& folder) {
    QProcess script;
    script.start("/usr/bin/python3", {TAVRIN_SOURCE_DIR "/scripts/make-transducer-model", folder});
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
    void TearDown() override { Platform::setSpeechModels(nullptr); }

    SpeechRecognition::Transcription hear(const std::vector<float>& samples) {
        const auto recognizer = package.makeRecognizer();
        recognizer->initialize(package.loadModels(folder, SpeechRecognition::ModelVersion::v2));
        const auto state = recognizer->makeDecoderState(2);
        return recognizer->transcribe(samples, *state, std::nullopt);
    }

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
    EXPECT_EQ(Transducer::threads(), std::clamp(cores / 2, 1, 4));
}

// Ways a hand-placed model can be broken, each with the reason it is refused for. The library
// ends the process on some of them and crashes on others at its first pass, so each is found
// before it sees the files.
struct Damage {
    const char* what;
    std::function<void(const QString& folder)> apply;
    QString reason;
};

void rewrite(const QString& path, const std::function<QByteArray(QByteArray)>& change) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray changed = change(file.readAll());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(changed);
}

void swap(const QString& folder, const QString& a, const QString& b) {
    QFile::rename(folder + "/" + a, folder + "/swapped");
    QFile::rename(folder + "/" + b, folder + "/" + a);
    QFile::rename(folder + "/swapped", folder + "/" + b);
}

// Runs Python with the onnx package over the model file at `path` as `model`, saving it after.
void editModel(const QString& path, const QString& code) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import onnx\nmodel = onnx.load('" + path + "')\n" +
                                                code + "\nonnx.save(model, '" + path + "')"});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// Python that sets the encoder's metadata `key` to `value`, adding it when missing.
QString setMetadata(const QString& key, const QString& value) {
    return "found = [p for p in model.metadata_props if p.key == '" + key +
           "']\nentry = found[0] if found else model.metadata_props.add()\nentry.key = '" + key +
           "'\nentry.value = '" + value + "'";
}

// Python that makes the joiner score the tokens alone, as a transducer without durations does.
const QString joinerWithoutDurations =
    "from onnx import numpy_helper\nimport numpy as np\n"
    "tokens = model.graph.output[0].type.tensor_type.shape.dim[3].dim_value - 5\n"
    "for tensor in model.graph.initializer:\n"
    "    if tensor.name == 'table':\n"
    "        table = numpy_helper.to_array(tensor)[:, :tokens].copy()\n"
    "        tensor.CopyFrom(numpy_helper.from_array(table, 'table'))\n"
    "    if tensor.name == 'shape':\n"
    "        shape = np.array([1, 1, 1, tokens], np.int64)\n"
    "        tensor.CopyFrom(numpy_helper.from_array(shape, 'shape'))\n"
    "model.graph.output[0].type.tensor_type.shape.dim[3].dim_value = tokens";

// Replaces the first `from` in tokens.txt with `to`, bytes as they are.
std::function<void(const QString&)> tokensWith(QByteArray from, QByteArray to) {
    return [from, to](const QString& folder) {
        rewrite(folder + "/tokens.txt", [&](QByteArray bytes) {
            const auto at = bytes.indexOf(from);
            return at < 0 ? bytes : bytes.replace(at, from.size(), to);
        });
    };
}

const std::vector<Damage>& damages() {
    const auto file = [](const char* name) {
        return [name](const QString& folder) {
            return folder + "/" + name;
        };
    };
    const auto encoderWith = [=](const QString& key, const QString& value) {
        return [=](const QString& folder) {
            editModel(file("encoder.int8.onnx")(folder), setMetadata(key, value));
        };
    };
    static const std::vector<Damage> table{
        {"truncated encoder",
         [=](const QString& folder) {
             rewrite(file("encoder.int8.onnx")(folder),
                     [](QByteArray bytes) { return bytes.left(bytes.size() / 2); });
         },
         "encoder.int8.onnx is not a complete model file"},
        {"joiner three bytes short",
         [=](const QString& folder) {
             rewrite(file("joiner.int8.onnx")(folder),
                     [](QByteArray bytes) { return bytes.left(bytes.size() - 3); });
         },
         "joiner.int8.onnx is not a complete model file"},
        {"random decoder",
         [=](const QString& folder) {
             rewrite(file("decoder.int8.onnx")(folder), [](QByteArray bytes) {
                 std::mt19937 random(7);
                 for (auto& byte : bytes)
                     byte = char(random());
                 return bytes;
             });
         },
         "decoder.int8.onnx is not a complete model file"},
        {"a web page for a decoder",
         [=](const QString& folder) {
             rewrite(file("decoder.int8.onnx")(folder),
                     [](QByteArray) { return QByteArray("<html>not found</html>"); });
         },
         "decoder.int8.onnx is not a complete model file"},
        {"decoder and joiner swapped",
         [](const QString& folder) { swap(folder, "decoder.int8.onnx", "joiner.int8.onnx"); },
         "decoder.int8.onnx is not a transducer's decoder: its inputs are encoder_outputs, "
         "decoder_outputs and its outputs outputs"},
        {"encoder and joiner swapped",
         [](const QString& folder) { swap(folder, "encoder.int8.onnx", "joiner.int8.onnx"); },
         "encoder.int8.onnx is not a transducer's encoder: its inputs are encoder_outputs, "
         "decoder_outputs and its outputs outputs"},
        {"tokens.txt with one line too many",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder), [](QByteArray bytes) {
                 return bytes.replace("<blk> 3\n", "\u2581again 3\n<blk> 4\n");
             });
         },
         "tokens.txt does not match the encoder's vocabulary"},
        {"blank token not last",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder),
                     [](QByteArray bytes) { return bytes.replace("<blk> 3\n", ""); });
         },
         "tokens.txt does not end with the blank token"},
        {"a token twice",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder),
                     [](QByteArray bytes) { return bytes.replace("<unk> 0\n", "<blk> 0\n"); });
         },
         "tokens.txt is damaged at line 4"},
        {"a token of two words",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder),
                     [](QByteArray bytes) { return bytes.replace("<unk> 0\n", "<u nk> 0\n"); });
         },
         "tokens.txt is damaged at line 1"},
        {"encoder without its vocabulary size",
         [=](const QString& folder) {
             editModel(file("encoder.int8.onnx")(folder),
                       "kept = [p for p in model.metadata_props if p.key != 'vocab_size']\n"
                       "del model.metadata_props[:]\nmodel.metadata_props.extend(kept)");
         },
         "the encoder lacks its vocab_size"},
        {"encoder metadata of another decoder",
         [=](const QString& folder) {
             editModel(file("encoder.int8.onnx")(folder),
                       "[p for p in model.metadata_props if p.key == 'pred_hidden'][0].value = "
                       "'640'");
         },
         "the decoder's state does not match the encoder's metadata"},
        // What the library ends the process on, read from its metadata.
        {"a url without \"tdt\" while the joiner scores durations",
         encoderWith("url", "tiny-parakeet-for-tests"),
         "the joiner scores durations, but the encoder's url does not name a TDT model"},
        {"a TDT url while the joiner scores no durations",
         [=](const QString& folder) {
             editModel(file("joiner.int8.onnx")(folder), joinerWithoutDurations);
         },
         "the encoder's url names a TDT model, but the joiner scores no durations"},
        {"a normalisation the library does not know", encoderWith("normalize_type", "per_batch"),
         "the encoder's normalize_type \"per_batch\" is not one sherpa-onnx can apply"},
        {"a negative GigaAM flag", encoderWith("is_giga_am", "-1"),
         "the encoder's is_giga_am \"-1\" is not a count"},
        {"a negative feature count", encoderWith("feat_dim", "-1"),
         "the encoder's feat_dim \"-1\" is not a count"},
        {"a GigaAM model whose encoder takes 80 features", encoderWith("is_giga_am", "1"),
         "the encoder does not take the features its metadata names"},
        {"an empty subsampling factor", encoderWith("subsampling_factor", ""),
         "the encoder lacks its subsampling_factor"},
        // What the library's runtime refuses by throwing, which it reports as it ends.
        {"an encoder of an operator set the runtime does not know",
         [=](const QString& folder) {
             editModel(file("encoder.int8.onnx")(folder), "model.opset_import[0].version = 99");
         },
         "sherpa-onnx could not load it: "},
        // What would empty or garble every transcript.
        {"a NUL in a token", tokensWith("hello", QByteArray("hel\0lo", 6)),
         "tokens.txt is damaged at line 2: it holds a NUL byte"},
        {"a byte that is not UTF-8", tokensWith("world", "wor\xffld"),
         "tokens.txt is damaged at line 3: it is not UTF-8 text"},
        {"a word-boundary mark one byte off", tokensWith("\xe2\x96\x81hello", "\xe2\x96\x82hello"),
         "tokens.txt is damaged at line 2: its word-boundary mark is broken"},
        {"every word-boundary mark gone",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder),
                     [](QByteArray bytes) { return bytes.replace("\xe2\x96\x81", ""); });
         },
         "tokens.txt has no word-boundary mark"},
        {"ids with a gap", tokensWith("world 2", "world 3"), "tokens.txt is damaged at line 3"},
        {"a blank line between tokens", tokensWith("<blk>", "\n<blk>"),
         "tokens.txt is damaged at line 4"},
    };
    return table;
}

TEST_F(TransducerTest, ABrokenModelIsRefusedWithItsReasonBeforeTheLibrarySeesIt) {
    for (const auto& damage : damages()) {
        QDir(folder).removeRecursively();
        makeModel(folder);
        damage.apply(folder);
        try {
            package.loadModels(folder, SpeechRecognition::ModelVersion::v2);
            ADD_FAILURE() << damage.what << ": loaded";
        } catch (const SpeechRecognition::UnusableModel& error) {
            EXPECT_TRUE(error.description.startsWith(damage.reason))
                << damage.what << ": " << error.description.toStdString();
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

// The engine as the application runs it, on the real speech package and model store, with the
// offline model copied from the distribution and a transducer put in its folder by hand.
class TransducerFallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(
                Platform::Linux::LinuxSpeechModels::defaultSources().distributionFolder))
            GTEST_SKIP() << "pocketsphinx-en-us is not installed";
        install<Platform::RealScheduler>(Platform::setScheduler);
        Platform::setSpeechModels(std::make_unique<Platform::Linux::LinuxSpeechModels>());
        Platform::setSpeechRecognition(std::make_unique<Platform::Linux::PocketsphinxSpeech>());
        folder = Platform::defaultModelFolder(Platform::ModelKind::transducer);
    }
    void TearDown() override {
        QDir(folder).removeRecursively();
        QDir(aside()).removeRecursively();
        Platform::setSpeechRecognition(nullptr);
        Platform::setSpeechModels(nullptr);
        Platform::setScheduler(nullptr);
    }

    static QString aside() {
        return Platform::defaultModelsFolder() + "/.parakeet-tdt-0.6b-v2-int8.damaged";
    }

    // One dictation of quiet noise through a fresh engine; what it heard, or why it failed.
    std::pair<std::optional<QString>, QString> dictate(ModelDownload& status) {
        Transcriber transcriber(Transcriber::downloadedModel, {}, &status);
        std::optional<Outcome<QString>> outcome;
        spawn(transcriber.transcribe(std::vector<float>(16000, 0.001f), {}),
              [&](Outcome<QString> done) { outcome = std::move(done); });
        QDeadlineTimer deadline(120000);
        while (!outcome && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!outcome)
            return {std::nullopt, "no answer"};
        if (!outcome->succeeded())
            return {std::nullopt, Platform::localizedDescription(outcome->error())};
        outcome->take();
        return {transcriber.recognizerName(), {}};
    }

    QString folder;
};

TEST_F(TransducerFallbackTest, ABrokenTransducerIsSetAsideAndPocketsphinxDictates) {
    for (const auto& damage : damages()) {
        QDir(folder).removeRecursively();
        makeModel(folder);
        damage.apply(folder);
        const qint64 mark = logMark();
        ModelDownload status;
        const auto [recogniser, failure] = dictate(status);
        EXPECT_EQ(recogniser, "pocketsphinx (en-us)")
            << damage.what << ": " << failure.toStdString();
        const auto lines = loggedSince(mark).filter("speech: the transducer could not be loaded (");
        ASSERT_EQ(lines.size(), 1) << damage.what;
        EXPECT_TRUE(lines[0].contains("(" + damage.reason)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith("; dictating with pocketsphinx")) << damage.what;
        EXPECT_TRUE(status.transducerRefused()) << damage.what;
        EXPECT_FALSE(Platform::speechRecognition().transducerModel()) << damage.what;
        EXPECT_TRUE(QFileInfo::exists(aside() + "/tokens.txt")) << damage.what;
    }
}

// A transducer put in by hand with an empty encoder is not the model, so the offline model
// dictates; the log says why, once, not at every load.
TEST_F(TransducerFallbackTest, AnEmptyFilePutInByHandIsNamedAsTheReasonOnce) {
    makeModel(folder);
    ASSERT_TRUE(QFile(folder + "/encoder.int8.onnx").resize(0));
    const qint64 mark = logMark();
    ModelDownload status;
    EXPECT_EQ(dictate(status).first, "pocketsphinx (en-us)");
    EXPECT_EQ(dictate(status).first, "pocketsphinx (en-us)");
    EXPECT_EQ(loggedSince(mark).filter("speech: the transducer could not be loaded ("),
              QStringList{"speech: the transducer could not be loaded (encoder.int8.onnx is "
                          "empty); dictating with pocketsphinx"});
}

// Files put in by hand that load get a manifest, and are held to it from then on.
TEST_F(TransducerFallbackTest, AnIntactHandPlacedModelDictatesAndGetsAManifest) {
    namespace Manifest = Platform::Linux::ModelManifest;
    makeModel(folder);
    ModelDownload status;
    EXPECT_EQ(dictate(status).first, "the transducer (parakeet-tdt-0.6b-v2)");
    const auto manifest = Manifest::read(Platform::ModelKind::transducer, folder);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(*manifest, Manifest::measure(Platform::ModelKind::transducer, folder));

    rewrite(folder + "/tokens.txt",
            [](QByteArray bytes) { return bytes.replace("hello", "jello"); });
    EXPECT_EQ(dictate(status).first, "pocketsphinx (en-us)");
    EXPECT_TRUE(status.transducerRefused());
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

// A file whose size is not the one noted at install is no model, though none is empty.
TEST_F(TransducerTest, AFileOfAnotherSizeThanInstalledIsNoTransducerModel) {
    namespace Manifest = Platform::Linux::ModelManifest;
    const auto kind = Platform::ModelKind::transducer;
    ASSERT_TRUE(Manifest::write(folder, Manifest::measure(kind, folder)));
    EXPECT_TRUE(Transducer::present(folder));
    QFile tokens(folder + "/tokens.txt");
    ASSERT_TRUE(tokens.open(QIODevice::Append));
    tokens.write("\n");
    tokens.close();
    EXPECT_FALSE(Transducer::present(folder));
}

} // namespace

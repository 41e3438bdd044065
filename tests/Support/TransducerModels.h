#pragma once

#include "ProtobufBytes.h"
#include "Speech/SpeechRecognition.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

// Made and damaged copies of the tiny transducer model, for the files that compile with the
// source tree's path.

inline void runModelMaker(const QString& folder, const QStringList& hostile) {
    QProcess script;
    script.start("/usr/bin/python3",
                 QStringList{TAVRIN_SOURCE_DIR "/scripts/make-transducer-model", folder} + hostile);
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
}

// The tiny model the script makes: whatever it is given, it hears "hello world". With `hostile`,
// the script's options for a model of the same shape that costs more as the speech is longer
// ("--loop", "--allocation", each with "--from-frames N") or scores NaN ("--weights nan").
inline void makeModel(const QString& folder, const QStringList& hostile = {}) {
    if (!hostile.isEmpty())
        return runModelMaker(folder, hostile);
    // The script makes the same files every time; a table of damaged copies would otherwise pay a
    // Python start for each row, which a busy machine stretches past a test's time.
    static const QTemporaryDir made;
    ASSERT_TRUE(made.isValid());
    if (!QFileInfo::exists(made.path() + "/tokens.txt")) {
        ASSERT_NO_FATAL_FAILURE(runModelMaker(made.path(), {}));
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : QDir(made.path()).entryList(QDir::Files)) {
        QFile::remove(folder + "/" + name);
        ASSERT_TRUE(QFile::copy(made.path() + "/" + name, folder + "/" + name))
            << name.toStdString();
    }
}

// Ways a hand-placed model can be broken, each with the reason it is refused for. The library
// ends the process on some of them and crashes on others at its first pass, so each is found
// before it sees the files.
struct Damage {
    const char* what;
    std::function<void(const QString& folder)> apply;
    QString reason;
    Speech::RefusalKind kind;
};

inline void rewrite(const QString& path, const std::function<QByteArray(QByteArray)>& change) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray changed = change(file.readAll());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(changed);
}

inline void swap(const QString& folder, const QString& a, const QString& b) {
    QFile::rename(folder + "/" + a, folder + "/swapped");
    QFile::rename(folder + "/" + b, folder + "/" + a);
    QFile::rename(folder + "/swapped", folder + "/" + b);
}

// Runs Python with the onnx package over the model file at `path` as `model`, saving it after.
inline void editModel(const QString& path, const QString& code) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import onnx\nmodel = onnx.load('" + path + "')\n" +
                                                code + "\nonnx.save(model, '" + path + "')"});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// Python that sets the encoder's metadata `key` to `value`, adding it when missing.
inline QString setMetadata(const QString& key, const QString& value) {
    return "found = [p for p in model.metadata_props if p.key == '" + key +
           "']\nentry = found[0] if found else model.metadata_props.add()\nentry.key = '" + key +
           "'\nentry.value = '" + value + "'";
}

// Python that makes the joiner score the tokens alone, as a transducer without durations does.
inline const QString joinerWithoutDurations =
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
inline std::function<void(const QString&)> tokensWith(QByteArray from, QByteArray to) {
    return [from, to](const QString& folder) {
        rewrite(folder + "/tokens.txt", [&](QByteArray bytes) {
            const auto at = bytes.indexOf(from);
            return at < 0 ? bytes : bytes.replace(at, from.size(), to);
        });
    };
}

inline const std::vector<Damage>& damages() {
    const auto file = [](const char* name) {
        return [name](const QString& folder) {
            return folder + "/" + name;
        };
    };
    // An entry appended to the encoder's metadata: the runtime takes a key's last entry.
    const auto appendedEntry = [=](const QByteArray& fields) {
        return [=](const QString& folder) {
            rewrite(file("encoder.int8.onnx")(folder),
                    [&](QByteArray bytes) { return bytes + ProtobufBytes::metadataEntry(fields); });
        };
    };
    using ProtobufBytes::part;
    const auto encoderWith = [=](const QString& key, const QString& value) {
        return [=](const QString& folder) {
            editModel(file("encoder.int8.onnx")(folder), setMetadata(key, value));
        };
    };
    using Kind = Speech::RefusalKind;
    static const std::vector<Damage> table{
        {"truncated encoder",
         [=](const QString& folder) {
             rewrite(file("encoder.int8.onnx")(folder),
                     [](QByteArray bytes) { return bytes.left(bytes.size() / 2); });
         },
         "encoder.int8.onnx is not a complete model file", Kind::damaged},
        {"joiner three bytes short",
         [=](const QString& folder) {
             rewrite(file("joiner.int8.onnx")(folder),
                     [](QByteArray bytes) { return bytes.left(bytes.size() - 3); });
         },
         "joiner.int8.onnx is not a complete model file", Kind::damaged},
        {"random decoder",
         [=](const QString& folder) {
             rewrite(file("decoder.int8.onnx")(folder), [](QByteArray bytes) {
                 std::mt19937 random(7);
                 for (auto& byte : bytes)
                     byte = char(random());
                 return bytes;
             });
         },
         "decoder.int8.onnx is not a complete model file", Kind::damaged},
        {"a web page for a decoder",
         [=](const QString& folder) {
             rewrite(file("decoder.int8.onnx")(folder),
                     [](QByteArray) { return QByteArray("<html>not found</html>"); });
         },
         "decoder.int8.onnx is not a complete model file", Kind::damaged},
        {"decoder and joiner swapped",
         [](const QString& folder) { swap(folder, "decoder.int8.onnx", "joiner.int8.onnx"); },
         "decoder.int8.onnx is not a transducer's decoder: its inputs are encoder_outputs, "
         "decoder_outputs and its outputs outputs",
         Kind::mismatched},
        {"encoder and joiner swapped",
         [](const QString& folder) { swap(folder, "encoder.int8.onnx", "joiner.int8.onnx"); },
         "encoder.int8.onnx is not a transducer's encoder: its inputs are encoder_outputs, "
         "decoder_outputs and its outputs outputs",
         Kind::mismatched},
        {"tokens.txt with one line too many",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder), [](QByteArray bytes) {
                 return bytes.replace("<blk> 3\n", "\u2581again 3\n<blk> 4\n");
             });
         },
         "tokens.txt does not match the encoder's vocabulary", Kind::mismatched},
        {"blank token not last",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder),
                     [](QByteArray bytes) { return bytes.replace("<blk> 3\n", ""); });
         },
         "tokens.txt does not end with the blank token", Kind::mismatched},
        {"a token twice",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder),
                     [](QByteArray bytes) { return bytes.replace("<unk> 0\n", "<blk> 0\n"); });
         },
         "tokens.txt is damaged at line 4", Kind::damaged},
        {"a token of two words",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder),
                     [](QByteArray bytes) { return bytes.replace("<unk> 0\n", "<u nk> 0\n"); });
         },
         "tokens.txt is damaged at line 1", Kind::damaged},
        {"encoder without its vocabulary size",
         [=](const QString& folder) {
             editModel(file("encoder.int8.onnx")(folder),
                       "kept = [p for p in model.metadata_props if p.key != 'vocab_size']\n"
                       "del model.metadata_props[:]\nmodel.metadata_props.extend(kept)");
         },
         "the encoder lacks its vocab_size", Kind::mismatched},
        {"encoder metadata of another decoder",
         [=](const QString& folder) {
             editModel(file("encoder.int8.onnx")(folder),
                       "[p for p in model.metadata_props if p.key == 'pred_hidden'][0].value = "
                       "'640'");
         },
         "the decoder's state does not match the encoder's metadata", Kind::mismatched},
        // What the library ends the process on, read from its metadata.
        {"a url without \"tdt\" while the joiner scores durations",
         encoderWith("url", "tiny-parakeet-for-tests"),
         "the joiner scores durations, but the encoder's url does not name a TDT model",
         Kind::mismatched},
        {"a TDT url while the joiner scores no durations",
         [=](const QString& folder) {
             editModel(file("joiner.int8.onnx")(folder), joinerWithoutDurations);
         },
         "the encoder's url names a TDT model, but the joiner scores no durations",
         Kind::mismatched},
        {"a normalisation the library does not know", encoderWith("normalize_type", "per_batch"),
         "the encoder's normalize_type \"per_batch\" is not one sherpa-onnx can apply",
         Kind::mismatched},
        {"a negative GigaAM flag", encoderWith("is_giga_am", "-1"),
         "the encoder's is_giga_am \"-1\" is not a count", Kind::mismatched},
        {"a negative feature count", encoderWith("feat_dim", "-1"),
         "the encoder's feat_dim \"-1\" is not a count", Kind::mismatched},
        {"a GigaAM model whose encoder takes 80 features", encoderWith("is_giga_am", "1"),
         "the encoder does not take the features its metadata names", Kind::mismatched},
        {"an empty subsampling factor", encoderWith("subsampling_factor", ""),
         "the encoder lacks its subsampling_factor", Kind::mismatched},
        // Metadata read as the runtime reads it, which ended the process when read otherwise.
        {"a url whose \"tdt\" follows a NUL", encoderWith("url", "tiny-parakeet\\x00-tdt"),
         "the joiner scores durations, but the encoder's url does not name a TDT model",
         Kind::mismatched},
        {"a url entry whose unknown field names a TDT model",
         appendedEntry(part(1, "url") + part(2, "tiny-parakeet") + part(3, "tiny-parakeet-tdt")),
         "the joiner scores durations, but the encoder's url does not name a TDT model",
         Kind::mismatched},
        {"a normalize_type entry whose unknown field says \"NA\"",
         appendedEntry(part(1, "normalize_type") + part(2, "per_batch") + part(3, "NA")),
         "the encoder's normalize_type \"per_batch\" is not one sherpa-onnx can apply",
         Kind::mismatched},
        // Counts the library would read past a buffer or overflow by.
        {"200 features for an encoder that leaves their number open",
         [=](const QString& folder) {
             editModel(file("encoder.int8.onnx")(folder),
                       "model.graph.input[0].type.tensor_type.shape.dim[1].dim_param = 'F'\n" +
                           setMetadata("feat_dim", "200"));
         },
         "the encoder's feat_dim 200 is beyond any speech model's", Kind::mismatched},
        {"the largest vocab_size", encoderWith("vocab_size", "2147483647"),
         "the encoder's vocab_size 2147483647 is beyond any speech model's", Kind::mismatched},
        {"a vocab_size too large to read", encoderWith("vocab_size", "99999999999999999999"),
         "the encoder's vocab_size 99999999999999999999 is beyond any speech model's",
         Kind::mismatched},
        // What no check foresees: the first pass allocates 16 GB, and fails in the trial apart.
        {"a decoder whose OneHot depth has a byte flipped",
         [=](const QString& folder) {
             editModel(file("decoder.int8.onnx")(folder),
                       "from onnx import numpy_helper\nimport numpy as np\n"
                       "depth = np.array(4 + (1 << 32), np.int64)\n"
                       "[t for t in model.graph.initializer if t.name == 'depth'][0].CopyFrom("
                       "numpy_helper.from_array(depth, 'depth'))");
         },
         "it needed more memory than a speech model takes", Kind::memory},
        // What shows only on speech, in the trial: an encoder that asks for memory by the length
        // of the speech, one whose every score is not a number, one whose weights are infinite.
        {"an encoder that allocates 4 T^4 floats over T frames",
         [](const QString& folder) { makeModel(folder, {"--allocation"}); },
         "it needed more memory than a speech model takes", Kind::memory},
        {"a weight that is not a number",
         [](const QString& folder) {
             makeModel(folder, {"--weights", "nan"});
         },
         "its scores over 4.8 s of speech are not finite numbers", Kind::meaningless},
        {"an infinite weight",
         [](const QString& folder) {
             makeModel(folder, {"--weights", "inf"});
         },
         "its scores over 4.8 s of speech are not finite numbers", Kind::meaningless},
        // What the library's runtime refuses by throwing, which it reports as it ends.
        {"an encoder of an operator set the runtime does not know",
         [=](const QString& folder) {
             editModel(file("encoder.int8.onnx")(folder), "model.opset_import[0].version = 99");
         },
         "sherpa-onnx could not load it: ", Kind::engine},
        // What would empty or garble every transcript.
        {"a NUL in a token", tokensWith("hello", QByteArray("hel\0lo", 6)),
         "tokens.txt is damaged at line 2: it holds a NUL byte", Kind::damaged},
        {"a byte that is not UTF-8", tokensWith("world", "wor\xffld"),
         "tokens.txt is damaged at line 3: it is not UTF-8 text", Kind::damaged},
        {"a word-boundary mark one byte off", tokensWith("\xe2\x96\x81hello", "\xe2\x96\x82hello"),
         "tokens.txt is damaged at line 2: its word-boundary mark is broken", Kind::damaged},
        {"every word-boundary mark gone",
         [=](const QString& folder) {
             rewrite(file("tokens.txt")(folder),
                     [](QByteArray bytes) { return bytes.replace("\xe2\x96\x81", ""); });
         },
         "tokens.txt has no word-boundary mark", Kind::mismatched},
        {"ids with a gap", tokensWith("world 2", "world 3"), "tokens.txt is damaged at line 3",
         Kind::damaged},
        {"a blank line between tokens", tokensWith("<blk>", "\n<blk>"),
         "tokens.txt is damaged at line 4", Kind::damaged},
    };
    return table;
}

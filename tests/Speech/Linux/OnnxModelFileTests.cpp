/*
 * Builds small model files from single protobuf fields and checks what the ONNX file reader makes
 * of them. The helpers nest from the inside out: dimensions go into an input, the input into the
 * graph, and metadata entries stand beside the graph at the top level. The fixture writes the
 * bytes to a temporary file, which is then either read for its metadata and input shapes or
 * refused with an UnusableModel error.
 */
#include "ProtobufBytes.h"
#include "Speech/Linux/OnnxModelFile.h"
#include "Speech/SpeechRecognition.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace ProtobufBytes;
namespace Onnx = Speech::Linux::OnnxModelFile;
using Unusable = Speech::SpeechRecognition::UnusableModel;

// The size is field 1 and the name field 2 of the same dimension. Without a size the dimension is
// a named one, which the reader gives back as nullopt.
QByteArray dimension(std::optional<quint64> size) {
    return part(1, size ? number(1, *size) : part(2, "frames"));
}

// A graph input: its name, a float tensor of the given dimensions.
QByteArray input(const QByteArray& name, const QByteArray& dimensions) {
    const QByteArray tensorType = number(1, 1) + part(2, dimensions);
    return part(11, part(1, name) + part(2, part(1, tensorType)));
}

// A file without a graph is refused, so the metadata cases need this one appended to be read at
// all.
const QByteArray graph =
    part(7, input("audio_signal", dimension(1) + dimension(80) + dimension(std::nullopt)));

QByteArray entry(const QByteArray& key, const QByteArray& value) {
    return metadataEntry(part(1, key) + part(2, value));
}

class OnnxModelFileTest : public ::testing::Test {
protected:
    // Each call overwrites the same file, and Truncate keeps the tail of a longer earlier case out
    // of a shorter one. The bytes reach the disk as `file` closes on return, before the caller
    // reads the path.
    QString written(const QByteArray& bytes) {
        const QString path = dir.filePath("model.onnx");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(OnnxModelFileTest, AWholeFileGivesItsMetadataAndItsInputsShapes) {
    const auto model = Onnx::read(written(number(1, 8) + entry("url", "tdt") + graph));
    EXPECT_EQ(model.metadata.value("url"), "tdt");
    ASSERT_EQ(model.inputs.size(), 1u);
    EXPECT_EQ(model.inputs[0].name, "audio_signal");
    EXPECT_EQ(model.inputs[0].elementType, Onnx::float32);
    EXPECT_EQ(model.inputs[0].shape, (std::vector<std::optional<qint64>>{1, 80, std::nullopt}));
}

// What does not hold together as a model file is refused, never read past its end.
TEST_F(OnnxModelFileTest, AFileThatIsNoWholeModelIsRefused) {
    const QByteArray whole = entry("url", "tdt") + graph;
    // A length is held to what encloses it, not just to the file: the value that claims 100 bytes
    // has 3 left in its entry, though the graph's bytes follow. A varint has at most ten bytes, so
    // eleven that all carry the continuation bit are no length.
    const std::pair<const char*, QByteArray> cases[]{
        {"cut one byte short", whole.left(whole.size() - 1)},
        {"cut inside a length prefix", whole.left(1)},
        {"a graph longer than the file", key(7, 2) + varint(quint64(1) << 62) + graph},
        {"an entry longer than the file", key(14, 2) + varint(quint64(1) << 40) + graph},
        {"a length prefix of eleven bytes", key(14, 2) + QByteArray(11, char(0xff)) + graph},
        {"an entry whose value runs past it",
         metadataEntry(part(1, "url") + key(2, 2) + varint(100) + "tdt") + graph},
        {"a field of a wire type protobuf does not have", key(3, 7) + graph},
        {"no graph", entry("url", "tdt")},
        {"an empty file", QByteArray()},
    };
    for (const auto& [what, bytes] : cases) {
        try {
            Onnx::read(written(bytes));
            ADD_FAILURE() << what << ": read";
        } catch (const Unusable& error) {
            EXPECT_EQ(error.description, "model.onnx is not a complete model file") << what;
        }
    }
}

// The metadata as the runtime reads it: the last entry of a key and the last key and value of
// an entry stand, fields of other numbers or wire types are skipped, and a value ends at a NUL.
TEST_F(OnnxModelFileTest, MetadataIsReadAsTheRuntimeReadsIt) {
    struct Case {
        const char* what;
        QByteArray entries;
        QByteArray url;
    };
    // The values with a NUL are given their length, as a plain literal would end at the NUL:
    // "plain", the NUL and "tdt" make 9 bytes.
    const Case cases[]{
        {"a key given twice", entry("url", "first") + entry("url", "second"), "second"},
        {"a value given twice in one entry",
         metadataEntry(part(1, "url") + part(2, "first") + part(2, "second")), "second"},
        {"an unknown field after the value",
         metadataEntry(part(1, "url") + part(2, "per_batch") + part(3, "tdt")), "per_batch"},
        {"an unknown field before the key",
         metadataEntry(part(5, "tdt") + part(1, "url") + part(2, "plain")), "plain"},
        {"the value's number with another wire type",
         metadataEntry(part(1, "url") + part(2, "plain") + number(2, 7)), "plain"},
        {"a NUL inside the value", entry("url", QByteArray("plain\0tdt", 9)), "plain"},
        {"a key with a NUL is another key",
         entry("url", "plain") + entry(QByteArray("url\0x", 5), "tdt"), "plain"},
        {"an entry of no fields", entry("url", "plain") + metadataEntry({}), "plain"},
        {"a metadata field of another wire type", entry("url", "plain") + number(14, 3), "plain"},
    };
    for (const auto& c : cases) {
        try {
            // A refusal is caught per case, so that one bad row doesn't hide the rows after it.
            EXPECT_EQ(Onnx::metadata(written(c.entries + graph)).value("url"), c.url) << c.what;
        } catch (const Unusable& error) {
            ADD_FAILURE() << c.what << ": " << error.description.toStdString();
        }
    }
}

// A dimension's size and name are one choice, and a shape given twice is one shape of both.
TEST_F(OnnxModelFileTest, ShapesAreReadAsTheRuntimeMergesThem) {
    // Whichever of size and name comes last stands: 80 and then a name gives nullopt here, a name
    // and then 80 gives 80 below.
    const QByteArray namedAfterSized = part(1, number(1, 80) + part(2, "features"));
    const QByteArray sizedAfterNamed = part(1, part(2, "features") + number(1, 80));
    // The two shape fields are joined in order: 1 and nullopt from the first, 80 from the second,
    // so the input has three dimensions.
    const QByteArray tensorType =
        number(1, 1) + part(2, dimension(1) + namedAfterSized) + part(2, sizedAfterNamed);
    const auto model = Onnx::read(
        written(part(7, part(11, part(1, "audio_signal") + part(2, part(1, tensorType))))));
    ASSERT_EQ(model.inputs.size(), 1u);
    EXPECT_EQ(model.inputs[0].shape, (std::vector<std::optional<qint64>>{1, std::nullopt, 80}));
}

} // namespace

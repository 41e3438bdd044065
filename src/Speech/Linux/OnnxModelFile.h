#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace Speech::Linux::OnnxModelFile {

// ONNX's numbers for the element types a speech model's inputs and outputs use.
enum ElementType : int { float32 = 1, int32 = 6, int64 = 7 };

// One input or output of a model's graph: its name, its element type and its dimensions, each a
// number or, where the graph leaves it open (the batch, the frames), absent.
struct Tensor {
    QByteArray name;
    int elementType = 0;
    std::vector<std::optional<qint64>> shape;
};

struct Model {
    // As the runtime reads it: a key given twice has its last value, and a value ends at a NUL.
    QHash<QByteArray, QByteArray> metadata;
    std::vector<Tensor> inputs;
    std::vector<Tensor> outputs;
};

// The metadata, inputs and outputs of the ONNX model file at `path`, read after walking every
// field of the file and of its graph to its end, since sherpa-onnx ends the process on a file it
// cannot use: a cut or overwritten file ends inside a field or gives one of no known kind. Throws
// SpeechRecognition::UnusableModel when the file is not a complete model, and
// SpeechRecognition::Error when it cannot be read.
Model read(const QString& path);
// The metadata alone.
QHash<QByteArray, QByteArray> metadata(const QString& path);

} // namespace Speech::Linux::OnnxModelFile

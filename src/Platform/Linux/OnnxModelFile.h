#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Platform::Linux::OnnxModelFile {

// The metadata of the ONNX model file at `path`, read after walking every field of the file to
// its end, since sherpa-onnx ends the process on a file it cannot use: a cut or overwritten file
// ends inside a field or gives one of no known kind. Throws SpeechRecognition::Error when the
// file cannot be read or is not a complete model.
QHash<QByteArray, QByteArray> metadata(const QString& path);

} // namespace Platform::Linux::OnnxModelFile

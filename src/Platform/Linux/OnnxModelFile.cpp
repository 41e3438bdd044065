/*
 * Walks an ONNX file as a protobuf message, field by field from first byte to last, and gathers
 * the key and value pairs of its metadata. Each field opens with a varint that gives its number
 * and its kind, and the kind decides how the payload is passed over. Only metadata entries are
 * read into memory; other sized payloads, the graph included, are jumped over by seeking. Lengths
 * that overrun the file, unknown kinds and a missing graph all end in the same error.
 */
#include "Platform/Linux/OnnxModelFile.h"

#include "Platform/SpeechRecognition.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

namespace Platform::Linux::OnnxModelFile {

namespace {

using Error = SpeechRecognition::Error;

class OnnxReader {
public:
    explicit OnnxReader(const QString& path) : file(path), name(QFileInfo(path).fileName()) {
        if (!file.open(QIODevice::ReadOnly))
            throw Error("cannot read " + path);
    }

    // The model's metadata, after walking every field of the file to its end: a cut or
    // overwritten file ends inside a field or gives one of no known kind.
    QHash<QByteArray, QByteArray> metadata() {
        QHash<QByteArray, QByteArray> found;
        bool graph = false;
        while (!file.atEnd()) {
            // The low three bits are the kind and the rest the field number: 0x3a is 58, so 58 >>
            // 3 is field 7, the graph, and 58 & 7 is kind 2, a length followed by that many bytes.
            const auto key = varint();
            const auto field = key >> 3;
            switch (key & 7) {
            case 0:
                varint();
                break;
            case 1:
                skip(8);
                break;
            case 5:
                skip(4);
                break;
            case 2: {
                const auto length = varint();
                if (field == metadataField) {
                    const auto [key, value] = entry(read(length));
                    // A key that comes twice keeps its later value.
                    found.insert(key, value);
                } else {
                    skip(length);
                }
                graph = graph || field == graphField;
                break;
            }
            default:
                throw damaged();
            }
        }
        // An empty file, or one cut between two fields ahead of its graph, gets through the walk
        // without an error, so the graph must have been seen as well.
        if (!graph)
            throw damaged();
        return found;
    }

private:
    static constexpr quint64 graphField = 7;
    static constexpr quint64 metadataField = 14;

    Error damaged() const { return Error(name + " is not a complete model file"); }

    // Seven bits per byte, lowest group first, the high bit set on all but the last: 0xac 0x02
    // gives 44 + (2 << 7) = 300. A tenth byte that still asks for more is refused.
    quint64 varint() {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            char byte = 0;
            if (!file.getChar(&byte))
                throw damaged();
            value |= quint64(static_cast<unsigned char>(byte) & 0x7f) << shift;
            if (!(static_cast<unsigned char>(byte) & 0x80))
                return value;
        }
        throw damaged();
    }

    void skip(quint64 length) {
        // Seeking past the end of a file can succeed, so the length is checked against what is
        // left, and before the cast to a signed number.
        if (length > quint64(file.size() - file.pos()) || !file.seek(file.pos() + qint64(length)))
            throw damaged();
    }

    QByteArray read(quint64 length) {
        // The cap of 1 MiB keeps a damaged length from asking for a huge buffer.
        if (length > quint64(file.size() - file.pos()) || length > maximumEntry)
            throw damaged();
        return file.read(qint64(length));
    }

    // A metadata entry: its key (field 1) and value (field 2), both strings.
    std::pair<QByteArray, QByteArray> entry(const QByteArray& bytes) const {
        std::pair<QByteArray, QByteArray> made;
        qsizetype at = 0;
        while (at < bytes.size()) {
            const auto tag = static_cast<unsigned char>(bytes[at++]);
            quint64 length = 0;
            for (int shift = 0; at < bytes.size(); shift += 7) {
                const auto byte = static_cast<unsigned char>(bytes[at++]);
                length |= quint64(byte & 0x7f) << shift;
                if (!(byte & 0x80) || shift > 56)
                    break;
            }
            if ((tag & 7) != 2 || length > quint64(bytes.size() - at))
                throw damaged();
            (tag >> 3 == 1 ? made.first : made.second) = bytes.mid(at, qsizetype(length));
            at += qsizetype(length);
        }
        return made;
    }

    static constexpr quint64 maximumEntry = 1 << 20;
    QFile file;
    QString name;
};

} // namespace

QHash<QByteArray, QByteArray> metadata(const QString& path) {
    return OnnxReader(path).metadata();
}

} // namespace Platform::Linux::OnnxModelFile

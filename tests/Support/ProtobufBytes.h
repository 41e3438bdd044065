#pragma once

#include <QByteArray>

// Protocol-buffer fields written byte by byte, for model files no exporter would write.
namespace ProtobufBytes {

inline QByteArray varint(quint64 value) {
    QByteArray bytes;
    do {
        const auto low = char(value & 0x7f);
        value >>= 7;
        bytes.append(value ? char(low | 0x80) : low);
    } while (value);
    return bytes;
}

inline QByteArray key(quint64 field, quint64 wire) {
    return varint(field << 3 | wire);
}

// A length-delimited field: a string, bytes or a message.
inline QByteArray part(quint64 field, const QByteArray& value) {
    return key(field, 2) + varint(quint64(value.size())) + value;
}

inline QByteArray number(quint64 field, quint64 value) {
    return key(field, 0) + varint(value);
}

// A metadata entry of a model (its field 14) made of the given fields.
inline QByteArray metadataEntry(const QByteArray& fields) {
    return part(14, fields);
}

} // namespace ProtobufBytes

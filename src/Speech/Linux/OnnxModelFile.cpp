/*
 * Decodes just enough of the protocol-buffer wire format to pull a model's metadata, inputs and
 * outputs out of its file. OnnxReader moves through the file by its read position and seeks over
 * bulky fields, while small ones are taken into memory and walked by Message. A length that
 * overruns its bounds, an unknown wire type or a missing graph ends the read with an exception, so
 * a caller gets a whole Model or none.
 */
#include "Speech/Linux/OnnxModelFile.h"

#include "Speech/SpeechRecognition.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

namespace Speech::Linux::OnnxModelFile {

namespace {

using Error = SpeechRecognition::Error;
using Unusable = SpeechRecognition::UnusableModel;

// The protocol-buffer fields read here: of the model, its graph and metadata; of the graph, its
// inputs and outputs; of those, the name and the type down to the tensor's shape.
namespace Field {
// A number has meaning only inside its own message: 1 is a metadata key, a value's name or a
// dimension's size depending on the level being walked, so a constant must be compared at its own
// level.
constexpr quint64 entryKey = 1;
constexpr quint64 entryValue = 2;
constexpr quint64 graph = 7;
constexpr quint64 metadata = 14;
constexpr quint64 graphInput = 11;
constexpr quint64 graphOutput = 12;
constexpr quint64 valueName = 1;
constexpr quint64 valueType = 2;
constexpr quint64 tensorType = 1;
constexpr quint64 elementType = 1;
constexpr quint64 shape = 2;
constexpr quint64 dimension = 1;
constexpr quint64 dimensionValue = 1;
constexpr quint64 dimensionName = 2;
} // namespace Field

// The low three bits of a field's key. A key with 3, 4, 6 or 7 there is refused as damage.
enum Wire : quint64 { varintWire = 0, fixed64Wire = 1, lengthWire = 2, fixed32Wire = 5 };

// Walks the fields of a message in a buffer, refusing to run past its end.
class Message {
public:
    Message(QByteArray bytes, const QString& name) : bytes(std::move(bytes)), name(name) {}

    bool atEnd() const { return at >= bytes.size(); }

    // The next field's number and wire type; its value is read by one of the calls below.
    std::pair<quint64, quint64> next() {
        // The value must be read or skipped before next() is called again, or its bytes would be
        // taken for a key.
        const quint64 key = varint();
        return {key >> 3, key & 7};
    }
    // Seven bits a byte, lowest first, the top bit saying that more follow: 0xac 0x02 gives 44 +
    // (2 << 7) = 300. Ten bytes, at shifts 0 to 63, are the most a value can take; a tenth that
    // still asks for more is damage.
    quint64 varint() {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (atEnd())
                throw damaged();
            const auto byte = static_cast<unsigned char>(bytes[at++]);
            // Widened before the shift, since an int cannot be shifted by 32 or more.
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
        throw damaged();
    }
    QByteArray part() {
        const quint64 length = varint();
        // Compared while unsigned: a length above the signed range would turn negative in the
        // casts below. The position never passes the size, so the subtraction cannot wrap.
        if (length > quint64(bytes.size() - at))
            throw damaged();
        const QByteArray taken = bytes.mid(at, qsizetype(length));
        at += qsizetype(length);
        return taken;
    }
    void skip(quint64 wire) {
        switch (wire) {
        case varintWire:
            varint();
            return;
        case fixed64Wire:
            advance(8);
            return;
        case fixed32Wire:
            advance(4);
            return;
        case lengthWire:
            part();
            return;
        default:
            throw damaged();
        }
    }

    Unusable damaged() const {
        return Unusable(RefusalKind::damaged, name + " is not a complete model file");
    }

private:
    void advance(qsizetype count) {
        if (count > bytes.size() - at)
            throw damaged();
        at += count;
    }

    QByteArray bytes;
    // A reference, so the reader's name must outlive the Message.
    const QString& name;
    qsizetype at = 0;
};

class OnnxReader {
public:
    // Failing to open is an Error rather than an Unusable, as it says nothing about whether the
    // model is whole.
    explicit OnnxReader(const QString& path) : file(path), name(QFileInfo(path).fileName()) {
        if (!file.open(QIODevice::ReadOnly))
            throw Error("cannot read " + path);
    }

    // Every top-level field is walked to the file's end; the graph's own fields are walked too,
    // though its weights are only skipped.
    Model read() {
        Model model;
        bool graph = false;
        while (!file.atEnd()) {
            // Example: a key byte of 0x3a is 58, so the field is 58 >> 3 = 7, the graph, and the
            // wire type 58 & 7 = 2, a length.
            const auto key = varint();
            const auto field = key >> 3;
            switch (key & 7) {
            case varintWire:
                varint();
                break;
            case fixed64Wire:
                skip(8);
                break;
            case fixed32Wire:
                skip(4);
                break;
            case lengthWire: {
                const auto length = varint();
                // The number counts only under this wire type; a metadata or graph number with
                // another type is passed over like an unknown field.
                if (field == Field::metadata) {
                    const auto [key, value] = entry(take(length));
                    model.metadata.insert(key, value);
                } else if (field == Field::graph) {
                    readGraph(length, model);
                    graph = true;
                } else {
                    skip(length);
                }
                break;
            }
            default:
                throw damaged();
            }
        }
        // An empty file, or one cut exactly between two fields before its graph, leaves the loop
        // without an error and is caught here.
        if (!graph)
            throw damaged();
        return model;
    }

private:
    Unusable damaged() const {
        return Unusable(RefusalKind::damaged, name + " is not a complete model file");
    }

    void readGraph(quint64 length, Model& model) {
        if (length > quint64(file.size() - file.pos()))
            throw damaged();
        const qint64 end = file.pos() + qint64(length);
        while (file.pos() < end) {
            const auto key = varint();
            const auto field = key >> 3;
            if ((key & 7) != lengthWire) {
                skipValue(key & 7);
                continue;
            }
            const auto size = varint();
            if (field == Field::graphInput)
                model.inputs.push_back(tensor(take(size)));
            else if (field == Field::graphOutput)
                model.outputs.push_back(tensor(take(size)));
            else
                skip(size);
        }
        // The fields inside are checked against the file's end, not the graph's. With the graph
        // ending at 500, a field reaching to 510 leaves the loop at 510, and the mismatch shows
        // that the lengths disagree.
        if (file.pos() != end)
            throw damaged();
    }

    // A value-info message: its name, and its type's tensor element type and shape.
    Tensor tensor(const QByteArray& bytes) const {
        Tensor made;
        Message value(bytes, name);
        while (!value.atEnd()) {
            const auto [field, wire] = value.next();
            if (field == Field::valueName && wire == lengthWire)
                made.name = value.part();
            else if (field == Field::valueType && wire == lengthWire)
                readType(value.part(), made);
            else
                value.skip(wire);
        }
        return made;
    }

    // Works two levels down: the type holds a tensor type, which holds the element type and the
    // shape. A type of another kind is skipped, leaving element type 0 and an empty shape.
    void readType(const QByteArray& bytes, Tensor& made) const {
        Message type(bytes, name);
        while (!type.atEnd()) {
            const auto [field, wire] = type.next();
            if (field != Field::tensorType || wire != lengthWire) {
                type.skip(wire);
                continue;
            }
            Message tensorType(type.part(), name);
            while (!tensorType.atEnd()) {
                const auto [inner, innerWire] = tensorType.next();
                if (inner == Field::elementType && innerWire == varintWire)
                    made.elementType = int(tensorType.varint());
                else if (inner == Field::shape && innerWire == lengthWire)
                    for (const auto& dimension : shape(tensorType.part()))
                        made.shape.push_back(dimension);
                else
                    tensorType.skip(innerWire);
            }
        }
    }

    // Adds one entry per dimension, open or not, so that positions and rank hold: a dimension
    // named "batch" followed by one of size 80 gives {nullopt, 80}. An empty dimension message
    // counts as open too.
    std::vector<std::optional<qint64>> shape(const QByteArray& bytes) const {
        std::vector<std::optional<qint64>> dimensions;
        Message shape(bytes, name);
        while (!shape.atEnd()) {
            const auto [field, wire] = shape.next();
            if (field != Field::dimension || wire != lengthWire) {
                shape.skip(wire);
                continue;
            }
            Message dimension(shape.part(), name);
            std::optional<qint64> size;
            while (!dimension.atEnd()) {
                const auto [inner, innerWire] = dimension.next();
                if (inner == Field::dimensionValue && innerWire == varintWire)
                    size = qint64(dimension.varint());
                else if (inner == Field::dimensionName && innerWire == lengthWire) {
                    // A size and a name are one choice: the later one stands.
                    dimension.part();
                    size.reset();
                } else
                    dimension.skip(innerWire);
            }
            dimensions.push_back(size);
        }
        return dimensions;
    }

    void skipValue(quint64 wire) {
        switch (wire) {
        case varintWire:
            varint();
            return;
        case fixed64Wire:
            skip(8);
            return;
        case fixed32Wire:
            skip(4);
            return;
        default:
            throw damaged();
        }
    }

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

    // The length is checked first because seeking a QFile beyond its end can succeed, and a cut
    // file would then pass as whole.
    void skip(quint64 length) {
        if (length > quint64(file.size() - file.pos()) || !file.seek(file.pos() + qint64(length)))
            throw damaged();
    }

    // The limit of 1 << 20, or 1,048,576 bytes, keeps a corrupt length in a huge file from being
    // read into memory. A larger metadata entry, input or output counts as damage even when its
    // bytes are there.
    QByteArray take(quint64 length) {
        if (length > quint64(file.size() - file.pos()) || length > maximumEntry)
            throw damaged();
        return file.read(qint64(length));
    }

    // A metadata entry as the runtime reads it: its key and value, each the last one given;
    // fields of other numbers or wire types are skipped. The runtime hands a value out as a C
    // string, so whatever follows a NUL is not part of it.
    std::pair<QByteArray, QByteArray> entry(const QByteArray& bytes) const {
        std::pair<QByteArray, QByteArray> made;
        Message message(bytes, name);
        while (!message.atEnd()) {
            const auto [field, wire] = message.next();
            if (wire == lengthWire && field == Field::entryKey)
                made.first = message.part();
            else if (wire == lengthWire && field == Field::entryValue)
                made.second = message.part();
            else
                message.skip(wire);
        }
        // The value alone is cut; a key keeps its NUL.
        if (const auto nul = made.second.indexOf('\0'); nul >= 0)
            made.second.truncate(nul);
        return made;
    }

    static constexpr quint64 maximumEntry = 1 << 20;
    QFile file;
    QString name;
};

} // namespace

Model read(const QString& path) {
    return OnnxReader(path).read();
}

QHash<QByteArray, QByteArray> metadata(const QString& path) {
    // Makes the same full walk as read() and throws for the same reasons, even when the damage
    // lies outside the metadata.
    return read(path).metadata;
}

} // namespace Speech::Linux::OnnxModelFile

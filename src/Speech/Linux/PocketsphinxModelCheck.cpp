#include "Speech/Linux/PocketsphinxModelCheck.h"

#include "Speech/SpeechRecognition.h"

#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstring>
#include <optional>

namespace Speech::Linux::PocketsphinxModelCheck {

namespace {

using Error = SpeechRecognition::Error;

// Counts above this are no model's: a header that gives one is damaged.
constexpr qint64 largestCount = qint64(1) << 28;

// Reads little-endian 32-bit numbers and strings from a file, refusing to run past its end.
class Reader {
public:
    explicit Reader(const QString& path) : file(path), name(QFileInfo(path).fileName()) {
        if (!file.open(QIODevice::ReadOnly))
            throw Error("missing model file " + path);
    }

    qint64 number() {
        const std::uint32_t value = word();
        if (value > largestCount)
            throw damaged();
        return value;
    }

    std::uint32_t word() {
        const QByteArray bytes = file.read(4);
        if (bytes.size() != 4)
            throw damaged();
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.constData(), 4);
        return value;
    }

    QByteArray bytes(qint64 count) {
        if (count > left())
            throw damaged();
        return file.read(count);
    }

    // The text line up to and with its line feed.
    QByteArray line() {
        const QByteArray read = file.readLine(4096);
        if (!read.endsWith('\n'))
            throw damaged();
        return read;
    }

    qint64 left() const { return file.size() - file.pos(); }
    qint64 position() const { return file.pos(); }

    // The file holds at least `count` more bytes.
    void require(qint64 count) const {
        if (count > left())
            throw damaged();
    }

    SpeechRecognition::UnusableModel damaged() const {
        return SpeechRecognition::UnusableModel(RefusalKind::damaged,
                                                "the speech model file " + name + " is damaged");
    }

private:
    QFile file;
    QString name;
};

// The binary model definition: its counts, then the phone names, the context tree, the phones
// and the senone sequences.
void checkDefinition(const QString& path) {
    Reader reader(path);
    const QByteArray magic = reader.bytes(4);
    if (magic != "BMDF")
        return;      // the text form, which pocketsphinx parses line by line
    reader.number(); // format version
    reader.bytes(reader.number());
    const qint64 ciPhones = reader.number();
    const qint64 phones = reader.number();
    const qint64 emittingStates = reader.number();
    reader.number(); // context-independent senones
    reader.number(); // senones
    reader.number(); // transition matrices
    const qint64 sequences = reader.number();
    reader.number(); // context width
    const qint64 treeNodes = reader.number();
    reader.number(); // the silence phone
    for (qint64 phone = 0; phone < ciPhones; ++phone)
        while (reader.bytes(1) != QByteArray(1, '\0')) {
        }
    reader.bytes((4 - reader.position() % 4) % 4);
    reader.require(treeNodes * 8 + phones * 12 + sequences * emittingStates * 2);
}

// A Sphinx-3 file: "s3", header lines up to "endhdr", the byte-order mark. False for a file
// written on a machine of the other byte order, whose numbers are not read here.
bool readS3Header(Reader& reader) {
    if (reader.line() != "s3\n")
        throw reader.damaged();
    while (reader.line().trimmed() != "endhdr") {
    }
    const std::uint32_t mark = reader.word();
    if (mark != 0x11223344 && mark != 0x44332211)
        throw reader.damaged();
    return mark == 0x11223344;
}

// Means and variances: codebooks, streams, densities, each stream's width, then the values.
void checkGaussians(const QString& path) {
    Reader reader(path);
    if (!readS3Header(reader))
        return;
    reader.number();
    const qint64 streams = reader.number();
    reader.number();
    for (qint64 stream = 0; stream < streams; ++stream)
        reader.number();
    reader.require(reader.number() * 4);
}

// Transition matrices: three dimensions, then the values.
void checkMatrices(const QString& path) {
    Reader reader(path);
    if (!readS3Header(reader))
        return;
    for (int dimension = 0; dimension < 3; ++dimension)
        reader.number();
    reader.require(reader.number() * 4);
}

// The senone dump: length-prefixed header strings up to an empty one, then the codewords and
// densities, and a byte per density, codeword and stream.
void checkSenones(const QString& path) {
    Reader reader(path);
    std::optional<qint64> streams;
    bool clustered = false;
    for (qint64 length = reader.number(); length > 0; length = reader.number()) {
        const QByteArray entry = reader.bytes(length);
        const QByteArray text(entry.constData());
        if (text.startsWith("feature_count "))
            streams = text.mid(14).toLongLong();
        if (text.startsWith("cluster_count ") && text.mid(14).toLongLong() != 0)
            clustered = true;
    }
    const qint64 codewords = reader.number();
    const qint64 densities = reader.number();
    if (!clustered)
        reader.require(streams.value_or(1) * codewords * densities);
}

} // namespace

void checkAcousticModel(const QString& folder) {
    checkDefinition(folder + "/mdef");
    checkGaussians(folder + "/means");
    checkGaussians(folder + "/variances");
    checkMatrices(folder + "/transition_matrices");
    if (QFileInfo::exists(folder + "/sendump"))
        checkSenones(folder + "/sendump");
}

} // namespace Speech::Linux::PocketsphinxModelCheck

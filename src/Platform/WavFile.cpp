/*
 * Converts between WAVE bytes and interleaved float samples. Reading walks the chunks, remembers
 * the format chunk and decodes the first data chunk that follows it, so the format must come
 * first. Writing produces a fixed 44-byte header and 16-bit samples. Numbers are assembled byte by
 * byte, lowest first, whatever the machine's own order.
 */
#include "Platform/WavFile.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform {

namespace {

constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t floatFormat = 3;
constexpr std::uint16_t extensibleFormat = 0xFFFE;

std::uint32_t readU32(const char* p) {
    // Plain char may be signed, and a byte such as 0xFF would then spread its sign over the higher
    // bytes. The top byte is widened to unsigned before its shift so that it cannot run into an
    // int's sign bit.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
}

std::uint16_t readU16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

void putU32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
};

// Handles just two pairs of tag and width and answers nothing for others. Bytes at the end that do
// not fill a sample are dropped: 7 bytes of 16-bit data give 3 samples.
std::optional<std::vector<float>> decode(const Format& format, const char* data, std::size_t size) {
    std::vector<float> samples;
    if (format.tag == pcmFormat && format.bits == 16) {
        samples.resize(size / 2);
        // The division maps -32768 to -1 and 16384 to 0.5; the largest value, 32767, stays just
        // below 1.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(readU16(data + 2 * i)) / 32768.0F;
        return samples;
    }
    if (format.tag == floatFormat && format.bits == 32) {
        samples.resize(size / 4);
        std::memcpy(samples.data(), data, samples.size() * 4);
        return samples;
    }
    return std::nullopt;
}

} // namespace

std::optional<WavAudio> parseWav(const QByteArray& data) {
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<Format> format;
    qsizetype at = 12;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const qsizetype size = readU32(data.constData() + at + 4);
        const qsizetype body = at + 8;
        // A chunk may claim more bytes than the data holds, as in a file cut short; reading is
        // limited to what is there, so a shortened data chunk still gives its samples.
        const qsizetype available = std::min(size, data.size() - body);
        if (id == "fmt " && available >= 16) {
            const char* f = data.constData() + body;
            format = Format{readU16(f), readU16(f + 2), readU32(f + 4), readU16(f + 14)};
            // The extensible tag only says that the real one stands further on, in the first two
            // bytes of the sub-format at offset 24, hence the need for 26 bytes.
            if (format->tag == extensibleFormat && available >= 26)
                format->tag = readU16(f + 24);
        } else if (id == "data" && format) {
            if (format->channels == 0 || format->rate == 0)
                return std::nullopt;
            auto samples = decode(*format, data.constData() + body, available);
            if (!samples)
                return std::nullopt;
            // Keeps whole frames only: 5 samples in 2 channels become 4, so channels stay aligned.
            samples->resize(samples->size() - samples->size() % format->channels);
            return WavAudio{format->rate, format->channels, std::move(*samples)};
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: a body at 20
        // with size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<WavAudio> readWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseWav(file.readAll());
}

QByteArray encodeWav(const WavAudio& audio) {
    const auto dataSize = static_cast<std::uint32_t>(audio.samples.size() * 2);
    QByteArray out;
    out.append("RIFF");
    // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data header make 36. With 100 samples it is 236.
    putU32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    putU32(out, 16);
    putU16(out, pcmFormat);
    putU16(out, audio.channels);
    putU32(out, audio.sampleRate);
    putU32(out, audio.sampleRate * audio.channels * 2);
    putU16(out, static_cast<std::uint16_t>(audio.channels * 2));
    putU16(out, 16);
    out.append("data");
    putU32(out, dataSize);
    for (float sample : audio.samples) {
        // Without the limit, a sample beyond 1 would wrap to the opposite sign in 16 bits. Scaling
        // by 32767 keeps 1 in range, so -1 becomes -32767.
        const float clamped = std::clamp(sample, -1.0F, 1.0F);
        putU16(out, static_cast<std::uint16_t>(
                        static_cast<std::int16_t>(std::lround(clamped * 32767.0F))));
    }
    return out;
}

} // namespace Platform

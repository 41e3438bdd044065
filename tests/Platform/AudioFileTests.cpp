/*
 * Builds WAV files byte by byte, writes them to a temporary directory and checks what the reader
 * makes of them. Small helpers nest the layout: a format body goes into a chunk, and chunks go
 * into a RIFF container, so a test can leave out or alter one piece. Accepted files are compared
 * by rate, channels and samples, and one is also written back and read again; refused ones must
 * give an empty optional.
 */
#include "Platform/AudioFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray out(id, 4);
    // The size leaves out the pad byte that follows an odd body: "odd" is stored with size 3 but
    // takes 4 bytes. It is copied in the host's byte order, which matches RIFF on a little-endian
    // machine.
    const auto size = static_cast<std::uint32_t>(body.size());
    out.append(reinterpret_cast<const char*>(&size), 4);
    return out + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                  std::uint16_t bits) {
    QByteArray body(16, '\0');
    // For 2 channels of 16 bits a frame takes 4 bytes, so at 44100 Hz the byte rate is 176400.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    const std::uint32_t byteRate = rate * blockAlign;
    std::memcpy(body.data(), &tag, 2);
    std::memcpy(body.data() + 2, &channels, 2);
    std::memcpy(body.data() + 4, &rate, 4);
    std::memcpy(body.data() + 8, &byteRate, 4);
    std::memcpy(body.data() + 12, &blockAlign, 2);
    std::memcpy(body.data() + 14, &bits, 2);
    return chunk("fmt ", body);
}

QByteArray riff(const QByteArray& chunks) {
    // The extra 4 counts the "WAVE" tag, which lies inside the RIFF size; the 8 bytes before it do
    // not.
    const auto size = static_cast<std::uint32_t>(chunks.size() + 4);
    return QByteArray("RIFF") + QByteArray(reinterpret_cast<const char*>(&size), 4) + "WAVE" +
           chunks;
}

class AudioFileTest : public ::testing::Test {
protected:
    std::optional<Platform::WavAudio> readBytes(const QByteArray& bytes) {
        // A fresh number for each call keeps several files in one test apart.
        const QString path = dir.filePath(QString("file-%1.wav").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes before the reader opens the same path.
        file.close();
        return Platform::AudioFile::readWav(path);
    }

    QTemporaryDir dir;
    int files = 0;
};

TEST_F(AudioFileTest, ReadsSixteenBitAndFloatWavesPastOtherChunks) {
    const float floats[] = {0.5F, -0.25F};
    // Eight bytes make two stereo frames. Full scale is 32768, so 16384 reads as 0.5 and -8192 as
    // -0.25.
    const std::int16_t shorts[] = {16384, -8192, 0, 32767};
    const auto floatFile =
        riff(chunk("LIST", "odd") + format(3, 1, 8000, 32) +
             chunk("data", QByteArray(reinterpret_cast<const char*>(floats), 8)));
    const auto shortFile =
        riff(format(1, 2, 44100, 16) +
             chunk("data", QByteArray(reinterpret_cast<const char*>(shorts), 8)));

    const auto read = readBytes(floatFile);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->sampleRate, 8000U);
    EXPECT_EQ(read->samples, (std::vector<float>{0.5F, -0.25F}));
    const auto stereo = readBytes(shortFile);
    ASSERT_TRUE(stereo.has_value());
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->frames(), 2U);
    EXPECT_FLOAT_EQ(stereo->samples[0], 0.5F);
    EXPECT_FLOAT_EQ(stereo->samples[1], -0.25F);

    const QString written = dir.filePath("round-trip.wav");
    Platform::AudioFile::writeWav16(written, stereo->samples, stereo->sampleRate, stereo->channels);
    const auto roundTrip = Platform::AudioFile::readWav(written);
    ASSERT_TRUE(roundTrip.has_value());
    EXPECT_EQ(roundTrip->sampleRate, 44100U);
    EXPECT_EQ(roundTrip->channels, 2);
    ASSERT_EQ(roundTrip->samples.size(), 4U);
    // One 16-bit step is allowed for rounding on the way back to integers.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(roundTrip->samples[i], stereo->samples[i], 1.0 / 32767);
}

TEST_F(AudioFileTest, AWaveIsRefusedWhenItCannotBePlayed) {
    const QByteArray data = chunk("data", QByteArray(8, '\0'));
    EXPECT_FALSE(readBytes("not a wave file"));
    EXPECT_FALSE(readBytes(riff(data))) << "no format before the data";
    EXPECT_FALSE(readBytes(riff(format(1, 1, 8000, 24) + data))) << "24-bit";
    EXPECT_FALSE(readBytes(riff(format(2, 1, 8000, 16) + data))) << "compressed";
    EXPECT_FALSE(readBytes(riff(format(1, 0, 8000, 16) + data))) << "no channels";
    // The same 16-bit mono file with every number big-endian.
    const QByteArray bigEndian = "RIFX" + QByteArray::fromHex("0000002c") + "WAVEfmt " +
                                 QByteArray::fromHex("00000010000100010000"
                                                     "1f4000003e8000020010") +
                                 "data" + QByteArray::fromHex("00000008") + QByteArray(8, '\0');
    EXPECT_FALSE(readBytes(bigEndian)) << "big-endian";
    EXPECT_FALSE(Platform::AudioFile::readWav(dir.filePath("missing.wav"))) << "missing";
}

} // namespace

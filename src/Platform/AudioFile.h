#pragma once

#include "Runtime/DescribedError.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The samples of a WAVE file with its rate and channel count.
struct WavAudio {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::vector<float> samples; // interleaved, -1 to 1

    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Audio files on disk through libsndfile: a whole file read as 32-bit floats, or 16-bit PCM WAVE
// written from them.
class AudioFile {
public:
    class Error : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // Opens a file for reading; throws when it is missing, unreadable or not audio.
    static AudioFile openForReading(const QString& path);
    ~AudioFile();
    AudioFile(AudioFile&& other) noexcept;
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;
    AudioFile& operator=(AudioFile&&) = delete;

    double sampleRate() const { return rate; }
    std::uint32_t channels() const { return channelCount; }
    std::int64_t length() const { return frames; }

    // The first `count` frames, interleaved, values nominally in -1...1; throws when the read
    // fails.
    std::vector<float> read(std::uint32_t count);

    // The whole of a little-endian WAVE file of 16-bit integer or 32-bit float PCM, the kinds a
    // sound is kept in; nothing when the file is missing, damaged or of any other kind.
    static std::optional<WavAudio> readWav(const QString& path);

    // Writes a 16-bit PCM WAVE file from interleaved samples, replacing any file of that name.
    // Full scale 1.0 becomes 32767; values beyond full scale are clipped. Throws when it cannot.
    static void writeWav16(const QString& path, const std::vector<float>& samples,
                           std::uint32_t sampleRate, std::uint16_t channels = 1);

private:
    AudioFile(void* handle, double rate, std::uint32_t channels, std::int64_t frames, int format);
    bool isPlainWav() const;
    std::vector<float> readAll();

    void* handle = nullptr;
    double rate = 0;
    std::uint32_t channelCount = 0;
    std::int64_t frames = 0;
    int format = 0; // libsndfile's container, encoding and byte order
};

// Mixes interleaved frames of `channels` channels down to one (their mean) and changes the rate
// from `fromRate` to `toRate` (soxr, its default quality), writing at most `capacity` frames.
// Throws AudioFile::Error when the resampler reports an error.
std::vector<float> convertToMono(const std::vector<float>& interleaved, std::uint32_t channels,
                                 double fromRate, double toRate, std::uint32_t capacity);

} // namespace Platform

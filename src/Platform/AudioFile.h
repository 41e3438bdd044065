#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Platform {

// Audio files on disk through libsndfile: a whole file read as 32-bit floats, or 16-bit PCM WAVE
// written from them.
class AudioFile {
public:
    class Error : public std::exception {
    public:
        explicit Error(QString description)
            : description(std::move(description)), utf8(this->description.toStdString()) {}
        const char* what() const noexcept override { return utf8.c_str(); }
        QString description;

    private:
        std::string utf8;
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

    // Writes a 16-bit PCM WAVE file of one channel, replacing any file of that name. Full scale
    // 1.0 becomes 32767; values beyond full scale are clipped. Throws when it cannot.
    static void writeWav16(const QString& path, const std::vector<float>& samples,
                           std::uint32_t sampleRate);

private:
    AudioFile(void* handle, double rate, std::uint32_t channels, std::int64_t frames);

    void* handle = nullptr;
    double rate = 0;
    std::uint32_t channelCount = 0;
    std::int64_t frames = 0;
};

// Mixes interleaved frames of `channels` channels down to one (their mean) and changes the rate
// from `fromRate` to `toRate` (soxr, its default quality), writing at most `capacity` frames.
// Throws AudioFile::Error when the resampler reports an error.
std::vector<float> convertToMono(const std::vector<float>& interleaved, std::uint32_t channels,
                                 double fromRate, double toRate, std::uint32_t capacity);

} // namespace Platform

#include "Platform/AudioFile.h"

#include <sndfile.h>
#include <soxr.h>
#include <utility>

namespace Platform {

namespace {

SNDFILE* file(void* handle) {
    return static_cast<SNDFILE*>(handle);
}

} // namespace

AudioFile::AudioFile(void* handle, double rate, std::uint32_t channels, std::int64_t frames)
    : handle(handle), rate(rate), channelCount(channels), frames(frames) {}

AudioFile::AudioFile(AudioFile&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), rate(other.rate),
      channelCount(other.channelCount), frames(other.frames) {}

AudioFile::~AudioFile() {
    if (handle)
        sf_close(file(handle));
}

AudioFile AudioFile::openForReading(const QString& path) {
    SF_INFO info{};
    SNDFILE* opened = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!opened)
        throw Error("cannot open " + path + ": " + QString::fromUtf8(sf_strerror(nullptr)));
    return AudioFile(opened, info.samplerate, static_cast<std::uint32_t>(info.channels),
                     info.frames);
}

std::vector<float> AudioFile::read(std::uint32_t count) {
    std::vector<float> samples(static_cast<std::size_t>(count) * channelCount);
    const sf_count_t got = sf_readf_float(file(handle), samples.data(), count);
    if (got < 0 || sf_error(file(handle)) != SF_ERR_NO_ERROR)
        throw Error("cannot read audio: " + QString::fromUtf8(sf_strerror(file(handle))));
    samples.resize(static_cast<std::size_t>(got) * channelCount);
    return samples;
}

void AudioFile::writeWav16(const QString& path, const std::vector<float>& samples,
                           std::uint32_t sampleRate) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* written = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!written)
        throw Error("cannot write " + path + ": " + QString::fromUtf8(sf_strerror(nullptr)));
    sf_command(written, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t count =
        sf_writef_float(written, samples.data(), static_cast<sf_count_t>(samples.size()));
    const bool failed = count != static_cast<sf_count_t>(samples.size());
    sf_close(written);
    if (failed)
        throw Error("cannot write all of " + path);
}

std::vector<float> convertToMono(const std::vector<float>& interleaved, std::uint32_t channels,
                                 double fromRate, double toRate, std::uint32_t capacity) {
    const std::size_t frames = channels ? interleaved.size() / channels : 0;
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (std::uint32_t c = 0; c < channels; ++c)
            sum += interleaved[i * channels + c];
        mono[i] = channels == 1 ? sum : sum / static_cast<float>(channels);
    }
    std::vector<float> output(capacity);
    std::size_t done = 0;
    const soxr_error_t error =
        soxr_oneshot(fromRate, toRate, 1, mono.data(), frames, nullptr, output.data(), capacity,
                     &done, nullptr, nullptr, nullptr);
    if (error)
        throw AudioFile::Error("cannot convert audio: " + QString::fromUtf8(error));
    output.resize(done);
    return output;
}

} // namespace Platform

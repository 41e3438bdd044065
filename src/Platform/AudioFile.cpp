/*
 * Reads sound files into interleaved floats, saves such floats as WAVE, and resamples them to
 * mono. An AudioFile owns one libsndfile handle from openForReading until destruction, and each
 * read carries on where the last one stopped, so readAll gives only what earlier reads left.
 * Failures are thrown as AudioFile::Error, which readWav turns into an empty answer.
 */
#include "Platform/AudioFile.h"

#include <sndfile.h>
#include <soxr.h>
#include <utility>

namespace Platform {

namespace {

SNDFILE* file(void* handle) {
    return static_cast<SNDFILE*>(handle);
}

// libsndfile's reason as one plain reason: without the kind it puts before a system's or its own
// ("System error : No such file or directory.") and without its full stop.
QString reason(SNDFILE* handle) {
    // With a null handle libsndfile describes the last failed open, so callers that got no handle
    // pass nullptr.
    QString said = QString::fromUtf8(sf_strerror(handle)).trimmed();
    for (const QString& kind : {QStringLiteral("System error : "), QStringLiteral("Error : ")})
        if (said.startsWith(kind))
            said.remove(0, kind.size());
    if (said.endsWith(u'.'))
        said.chop(1);
    return said;
}

} // namespace

AudioFile::AudioFile(void* handle, double rate, std::uint32_t channels, std::int64_t frames,
                     int format)
    : handle(handle), rate(rate), channelCount(channels), frames(frames), format(format) {}

// Empties the source's handle, so its destructor closes nothing and the file is closed once.
AudioFile::AudioFile(AudioFile&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), rate(other.rate),
      channelCount(other.channelCount), frames(other.frames), format(other.format) {}

AudioFile::~AudioFile() {
    if (handle)
        sf_close(file(handle));
}

AudioFile AudioFile::openForReading(const QString& path) {
    // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* opened = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!opened)
        throw Error("cannot open " + path + ": " + reason(nullptr));
    return AudioFile(opened, info.samplerate, static_cast<std::uint32_t>(info.channels),
                     info.frames, info.format);
}

std::vector<float> AudioFile::read(std::uint32_t count) {
    std::vector<float> samples(static_cast<std::size_t>(count) * channelCount);
    const sf_count_t got = sf_readf_float(file(handle), samples.data(), count);
    // A short count alone is no failure: with 1000 stereo frames left, a request for 65536 gets
    // 1000 and the vector shrinks to 2000 samples.
    if (got < 0 || sf_error(file(handle)) != SF_ERR_NO_ERROR)
        throw Error("cannot read audio: " + reason(file(handle)));
    samples.resize(static_cast<std::size_t>(got) * channelCount);
    return samples;
}

bool AudioFile::isPlainWav() const {
    const int container = format & SF_FORMAT_TYPEMASK;
    const int encoding = format & SF_FORMAT_SUBMASK;
    // Only an explicit big-endian flag is refused; a file that reports the default byte order
    // passes.
    return (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) &&
           (encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_FLOAT) &&
           (format & SF_FORMAT_ENDMASK) != SF_ENDIAN_BIG;
}

// Reads until the file ends rather than trusting the header's length, which a cut-short file
// overstates.
std::vector<float> AudioFile::readAll() {
    constexpr std::uint32_t block = 65536;
    std::vector<float> samples;
    for (;;) {
        const std::vector<float> more = read(block);
        samples.insert(samples.end(), more.begin(), more.end());
        // A stereo block is full at 131072 samples, and anything shorter marks the end. A file of
        // exactly one block takes a second, empty read.
        if (more.size() < static_cast<std::size_t>(block) * channelCount)
            return samples;
    }
}

std::optional<WavAudio> AudioFile::readWav(const QString& path) {
    try {
        auto file = openForReading(path);
        if (!file.isPlainWav())
            return std::nullopt;
        return WavAudio{static_cast<std::uint32_t>(file.rate),
                        static_cast<std::uint16_t>(file.channelCount), file.readAll()};
    } catch (const Error&) {
        // A read that fails midway lands here too, so samples already gathered are dropped rather
        // than returned as a shorter sound.
        return std::nullopt;
    }
}

void AudioFile::writeWav16(const QString& path, const std::vector<float>& samples,
                           std::uint32_t sampleRate, std::uint16_t channels) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* written = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!written)
        throw Error("cannot write " + path + ": " + reason(nullptr));
    // Must precede the write: without clipping, a float beyond full scale can wrap to the opposite
    // sign as an integer.
    sf_command(written, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Rounds down to whole frames: 5 stereo samples write 2 frames.
    const auto frames = static_cast<sf_count_t>(samples.size() / channels);
    const bool failed = sf_writef_float(written, samples.data(), frames) != frames;
    // No AudioFile owns this handle, so it is closed before the throw below.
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
    // The null specs select soxr's defaults, whose interleaved 32-bit floats match these vectors.
    // Output stops at `capacity`, and `done` says how much of it is real.
    const soxr_error_t error =
        soxr_oneshot(fromRate, toRate, 1, mono.data(), frames, nullptr, output.data(), capacity,
                     &done, nullptr, nullptr, nullptr);
    if (error)
        throw AudioFile::Error("cannot convert audio: " + QString::fromUtf8(error));
    output.resize(done);
    return output;
}

} // namespace Platform

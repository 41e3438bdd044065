#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace Platform {

// The samples of a RIFF WAVE file: 16-bit integer or 32-bit float PCM, interleaved.
struct WavAudio {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::vector<float> samples; // interleaved, -1 to 1

    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Nothing when the data is not a WAVE file of a supported kind.
std::optional<WavAudio> parseWav(const QByteArray& data);
std::optional<WavAudio> readWav(const QString& path);
// 16-bit PCM, for test fixtures and the cue generator's checks.
QByteArray encodeWav(const WavAudio& audio);

} // namespace Platform

#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The product's own self-tests: each runs on the main thread, prints one result line per check
// and a summary line, and answers whether every check passed.
namespace SelfTests {

// The polish guard, number matching, chunking, prompt shaping, spoken lists, stutters and
// spoken corrections against their reference cases ("--polishguardtest").
bool polishGuardTest();

// The thinking-dots generators against the frames stored in the JSON fixture at `path`, within
// its tolerance ("--orbtest"). Only a regular file of at most `orbFixtureSizeLimit` bytes is
// read.
bool orbTest(const QString& path);
inline constexpr qint64 orbFixtureSizeLimit = qint64(16) << 20;

// Blooming dots never pass their places and the web's lines wait for the bloom ("--bloomtest").
bool bloomTest();

// Every pixel the pixels effect lights lies whole inside the pill, for every pill size in a
// range and both pixel pitches, and the quiet cloud holds its middle pixels ("--pixeltest").
bool pixelTest();

// Draws the menu-bar glyph as it looks on a light and a dark menu bar, enlarged and at its real
// size, into a 1040 x 500 PNG at `path` ("--menuiconsheet"). False when the file could not be
// written.
bool menuIconSheet(const QString& path);

// The sound of an audio file as 16 kHz mono 32-bit float samples: channels averaged, the rate
// changed by soxr. Throws Platform::AudioFile::Error when the file cannot be opened, read or
// converted, or is no regular file (a pipe, a device); a file without frames gives no samples.
std::vector<float> loadSamples(const QString& path);
// The frames the conversion of `frames` frames at `sampleRate` may write: the converted length
// and 1,024 frames more. Throws Platform::AudioFile::Error past 32-bit frame counts.
std::uint32_t convertedCapacity(std::int64_t frames, double sampleRate);

} // namespace SelfTests

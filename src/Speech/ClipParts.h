#pragma once

#include <QString>
#include <cstddef>
#include <span>
#include <vector>

// A clip cut into overlapping parts that separate decoders can recognise side by side, and the
// words of those parts joined back into the clip's words. Samples are 16 kHz mono.
namespace Speech::ClipParts {

// The samples a part's decoder reads, [begin, end), and the stretch whose words it answers for,
// [ownBegin, ownEnd). The owned stretches tile the clip; each reaches into its neighbours so
// that the words at a cut are heard with the sound around them.
struct Part {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t ownBegin = 0;
    std::size_t ownEnd = 0;
    bool operator==(const Part&) const = default;
};

// A recognised word, in seconds from the start of the samples its decoder read.
struct Word {
    QString text;
    double start = 0;
    double end = 0;
    float posterior = 0;
    bool operator==(const Word&) const = default;
};

// How much of the clip to decode: all but the digital silence at its end beyond 0.2 s. A
// transducer needs the half second of it that clips are sent with to give its last word; this
// recogniser ends a word in a fifth of that, and every further frame costs as much as speech.
std::size_t heardLength(std::span<const float> samples);
inline constexpr std::size_t quietEnding = 3200; // 0.2 s

// At most `most` parts, as many as give each an even share of at least two seconds (a cut
// costs the words around it some of their context, which a short clip cannot spare); each cut falls
// on the quietest 20 ms within 0.3 s of its even place, where a word boundary is likeliest.
std::vector<Part> split(std::span<const float> samples, int most);

// The clip's words: each part keeps the words whose middle lies in what it owns, with times
// moved to the clip's start. `heard` holds one list per part, in the parts' order.
std::vector<Word> join(const std::vector<Part>& parts, const std::vector<std::vector<Word>>& heard);

} // namespace Speech::ClipParts

#include "Speech/ClipParts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace Speech::ClipParts {

namespace {

constexpr double sampleRate = 16000;
constexpr std::size_t shortestShare = 32000; // 2 s
constexpr std::size_t overlap = 5600;        // 0.35 s
constexpr std::size_t cutSearch = 4800;      // 0.3 s either side of the even place
constexpr std::size_t frame = 320;           // 20 ms

double energy(std::span<const float> samples, std::size_t at) {
    double sum = 0;
    for (const float sample : samples.subspan(at, frame))
        sum += double(sample) * sample;
    return sum;
}

std::size_t quietestNear(std::span<const float> samples, std::size_t place, std::size_t reach) {
    const std::size_t from = place - reach;
    std::size_t best = place;
    double quietest = std::numeric_limits<double>::max();
    for (std::size_t at = from; at + frame <= place + reach; at += frame)
        if (const double level = energy(samples, at); level < quietest) {
            quietest = level;
            best = at + frame / 2;
        }
    return best;
}

std::vector<Word> moved(std::vector<Word> words, double shift) {
    for (Word& word : words) {
        word.start += shift;
        word.end += shift;
    }
    return words;
}

double middle(const Word& word) {
    return (word.start + word.end) / 2;
}

// Where two neighbouring parts both heard the clip, and where the owned stretches meet.
struct Seam {
    double from = 0;
    double to = 0;
    double cut = 0;
};

constexpr double sameTime = 0.1;

// The word both parts heard in their shared stretch, at the same time, nearest the cut: the
// parts agree there, so the left one's words up to it and the right one's after it join without
// losing or repeating a word. Words near either part's edge are heard without their context and
// seldom agree.
std::optional<std::pair<std::size_t, std::size_t>>
sharedWord(const std::vector<Word>& left, const std::vector<Word>& right, const Seam& seam) {
    std::optional<std::pair<std::size_t, std::size_t>> best;
    double nearest = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i].start < seam.from || left[i].end > seam.to)
            continue;
        for (std::size_t j = 0; j < right.size(); ++j) {
            const bool same = left[i].text == right[j].text &&
                              std::abs(left[i].start - right[j].start) <= sameTime &&
                              std::abs(left[i].end - right[j].end) <= sameTime;
            if (same && std::abs(middle(left[i]) - seam.cut) < nearest) {
                nearest = std::abs(middle(left[i]) - seam.cut);
                best = std::pair(i, j);
            }
        }
    }
    return best;
}

} // namespace

std::size_t heardLength(std::span<const float> samples) {
    const auto sound =
        std::find_if(samples.rbegin(), samples.rend(), [](float sample) { return sample != 0.0f; });
    const auto quiet = std::size_t(sound - samples.rbegin());
    return samples.size() - (quiet > quietEnding ? quiet - quietEnding : 0);
}

std::vector<Part> split(std::span<const float> samples, int most) {
    const std::size_t n = samples.size();
    const std::size_t count = std::clamp<std::size_t>(n / shortestShare, 1, std::max(most, 1));
    // A cut moves at most a quarter of a share, so no part shrinks below half its share.
    const std::size_t reach = std::min(cutSearch, n / count / 4);
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < count; ++k)
        cuts.push_back(quietestNear(samples, k * n / count, reach));
    cuts.push_back(n);
    std::vector<Part> parts;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t ownBegin = cuts[k];
        const std::size_t ownEnd = cuts[k + 1];
        parts.push_back({ownBegin > overlap ? ownBegin - overlap : 0, std::min(n, ownEnd + overlap),
                         ownBegin, ownEnd});
    }
    return parts;
}

std::vector<Word> join(const std::vector<Part>& parts,
                       const std::vector<std::vector<Word>>& heard) {
    std::vector<Word> words;
    for (std::size_t k = 0; k < parts.size() && k < heard.size(); ++k) {
        std::vector<Word> next = moved(heard[k], double(parts[k].begin) / sampleRate);
        if (k == 0) {
            words = std::move(next);
            continue;
        }
        const double cut = double(parts[k].ownBegin) / sampleRate;
        const Seam seam{double(parts[k].begin) / sampleRate, double(parts[k - 1].end) / sampleRate,
                        cut};
        if (const auto shared = sharedWord(words, next, seam)) {
            words.resize(shared->first + 1);
            words.insert(words.end(), next.begin() + std::ptrdiff_t(shared->second + 1),
                         next.end());
        } else {
            std::erase_if(words, [cut](const Word& word) { return middle(word) >= cut; });
            std::erase_if(next, [cut](const Word& word) { return middle(word) < cut; });
            words.insert(words.end(), next.begin(), next.end());
        }
    }
    return words;
}

} // namespace Speech::ClipParts

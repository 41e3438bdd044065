#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <numeric>
#include <vector>

namespace TextProcessor {

// The fewest insertions, deletions and substitutions of one item each that turn `a` into `b`,
// whatever the items are: code points, graphemes or words, compared with ==.
template <typename Sequence> int editDistance(const Sequence& a, const Sequence& b) {
    // One row of the table at a time: the distances from what of `a` is read so far to each
    // beginning of `b`.
    std::vector<int> row(static_cast<std::size_t>(std::size(b)) + 1);
    std::iota(row.begin(), row.end(), 0);
    for (const auto& item : a) {
        int diagonal = row.front();
        ++row.front();
        auto cell = std::next(row.begin());
        for (const auto& other : b) {
            const int above = *cell;
            *cell = std::min({above + 1, *std::prev(cell) + 1, diagonal + (item == other ? 0 : 1)});
            diagonal = above;
            ++cell;
        }
    }
    return row.back();
}

} // namespace TextProcessor

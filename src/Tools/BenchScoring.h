#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <utility>

// How the benchmark scores what an engine heard against what was said: both texts become
// plain words (numbers spelt out, case and punctuation gone) and are compared word by word.
namespace Bench {

// Index = value: "zero" to "nineteen".
extern const std::array<QString, 20> digitWords;
// Index = tens digit: two empty entries, then "twenty" to "ninety".
extern const std::array<QString, 10> tensWords;

// The word errors (insertions, deletions and substitutions) between the normalised reference
// and hypothesis, and the number of reference words. A reference without words counts every
// heard word as an error against 0 words.
std::pair<int, int> wordErrors(const QString& ref, const QString& hyp);

// The scoring words of a text: lower-cased, curly apostrophes made straight, hyphens and dashes
// splitting words, "%" read as "percent", clock times and numbers spelt out, "ok" as "okay".
QStringList normalize(const QString& text);

// The number words of `n` as people read digits: 345 is "three forty five", 305 "three five",
// 2025 "two zero two five".
QStringList spell(std::uint64_t n);

// `text` in Unicode normalisation form C.
QString composed(const QString& text);

} // namespace Bench

#pragma once

#include <QString>
#include <QStringList>

namespace Polisher {

// The most words one request to the language model may hold.
inline constexpr int chunkWordLimit = 120;

// A long transcript cut at sentence ends (at commas inside very long sentences) into chunks of
// at most `chunkWordLimit` words, never right before a correction. Joined with single blanks,
// the chunks hold every word of the text in order.
QStringList chunks(const QString& text);

} // namespace Polisher

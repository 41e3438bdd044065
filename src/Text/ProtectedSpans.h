#pragma once

#include <QString>
#include <QStringList>

// Text that later clean-up stages must not touch (identifiers, joined file names) stands in
// the text as a placeholder: U+E000, the span's index in decimal, U+E001.
namespace TextProcessor {

using ProtectedSpans = QStringList;

// Appends the span and returns the placeholder for the index it received.
QString placeholder(const QString& span, ProtectedSpans& protectedSpans);

// Whether text[start, end) is the index inside a placeholder: its digits are the only thing
// in a placeholder a later stage could take for a word.
bool isPlaceholderIndex(QStringView text, qsizetype start, qsizetype end);

bool containsPlaceholder(QStringView text);

// Every placeholder of a known index replaced by its span.
QString restoreProtected(const QString& text, const ProtectedSpans& protectedSpans);

} // namespace TextProcessor

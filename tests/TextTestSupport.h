#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure output for texts in the clean-up tests.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& words, std::ostream* out) {
    *out << '[' << words.join(u'|').toStdString() << ']';
}

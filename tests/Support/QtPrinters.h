/*
 * Gives GoogleTest readable text for Qt values in failed assertions. The overloads stay in the
 * global namespace because Qt's own types live there.
 */
#pragma once

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

// Readable GoogleTest failure messages for Qt values (found by argument-dependent lookup).

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(", ").toStdString() << ']';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << bytes.toStdString();
}

inline void PrintTo(const QVariant& value, std::ostream* out) {
    QString text;
    // The temporary QDebug ends with this statement, so its output is complete in the string
    // before the next line reads it.
    QDebug(&text) << value;
    *out << text.toStdString();
}

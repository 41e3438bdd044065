#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace Speech::Linux {

// A pronouncing dictionary, one "word PH ON ES" a line, kept as the file's bytes with its lines
// sorted by word: its 134,000 English words held as strings and string lists took over 100 MB,
// the bytes take 3.
class PronouncingDictionary {
public:
    // Throws SpeechRecognition::Error when the file cannot be read.
    static PronouncingDictionary read(const QString& path);
    explicit PronouncingDictionary(QByteArray text);

    // The phones of a word's first pronunciation; nothing for a word the dictionary lacks.
    QStringList phonesOf(const QString& word) const;
    std::size_t size() const { return lines.size(); }

private:
    QByteArrayView wordAt(std::uint32_t line) const;

    QByteArray text;
    std::vector<std::uint32_t> lines;
};

} // namespace Speech::Linux

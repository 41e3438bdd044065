/*
 * Finds a word's phones by binary search over the raw bytes of the dictionary file. The
 * constructor records where each usable line starts and sorts those offsets by word; a lookup
 * searches them in the same byte order and only then splits the phones out. Offsets, unlike
 * pointers, stay valid when the object is copied or moved.
 */
#include "Speech/Linux/PronouncingDictionary.h"

#include "Speech/SpeechRecognition.h"

#include <QFile>
#include <algorithm>

namespace Speech::Linux {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

PronouncingDictionary PronouncingDictionary::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpeechRecognition::Error("cannot read the pronouncing dictionary " + path);
    return PronouncingDictionary(file.readAll());
}

PronouncingDictionary::PronouncingDictionary(QByteArray given) : text(std::move(given)) {
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        // A blank line gives an empty word, and a line that is one bare word has no phones;
        // neither is listed.
        const QByteArrayView word = wordAt(std::uint32_t(start));
        // Further pronunciations of a word are named "word(2)"; the first one is the usual.
        if (!word.isEmpty() && !word.contains('(') && word.size() < end - start)
            lines.push_back(std::uint32_t(start));
        start = end + 1;
    }
    // The stable sort keeps the lines of a repeated word in file order, so a lookup lands on the
    // first of them.
    std::stable_sort(lines.begin(), lines.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return wordAt(a) < wordAt(b); });
}

QByteArrayView PronouncingDictionary::wordAt(std::uint32_t line) const {
    qsizetype end = line;
    while (end < text.size() && !isSpace(text[end]) && text[end] != '\n')
        ++end;
    return QByteArrayView(text).sliced(line, end - line);
}

QStringList PronouncingDictionary::phonesOf(const QString& word) const {
    const QByteArray wanted = word.toUtf8();
    const auto found = std::lower_bound(
        lines.begin(), lines.end(), wanted,
        [this](std::uint32_t line, const QByteArray& key) { return wordAt(line) < key; });
    if (found == lines.end() || wordAt(*found) != wanted)
        return {};
    // For the line "cat K AE T" the slice starts right after "cat"; simplified() then drops the
    // leading space and any carriage return.
    const qsizetype from = *found + wanted.size();
    qsizetype to = text.indexOf('\n', from);
    if (to < 0)
        to = text.size();
    return QString::fromUtf8(text.sliced(from, to - from))
        .simplified()
        .split(' ', Qt::SkipEmptyParts);
}

} // namespace Speech::Linux

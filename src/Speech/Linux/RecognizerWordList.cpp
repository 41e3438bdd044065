/*
 * Cuts a pronouncing dictionary down to the words of a language model and stores the result as a
 * file for the decoder. The file's name is derived from the sizes and times of both sources, so a
 * caller can work out the path and look for a list before it has a language model to write one
 * from. Writing tries the model's folder first and falls back to a temporary file.
 */
#include "Speech/Linux/RecognizerWordList.h"

#include "Speech/SpeechRecognition.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <pocketsphinx.h>

namespace Speech::Linux::RecognizerWordList {

namespace {

using Error = SpeechRecognition::Error;

const QString prefix = "words-";
const QString suffix = ".dict";

QByteArray stamp(const QString& path) {
    const QFileInfo info(path);
    return QByteArray::number(info.size()) + ":" +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ";";
}

QByteArray linesKnownTo(ngram_model_t* language, const QString& dictionary) {
    QSet<QByteArray> known;
    // The first count is that of the single words, whose ids run from 0 to count - 1.
    const uint32 count = ngram_model_get_counts(language)[0];
    known.reserve(qsizetype(count));
    for (uint32 word = 0; word < count; ++word)
        known.insert(ngram_word(language, int32(word)));
    QFile source(dictionary);
    if (!source.open(QIODevice::ReadOnly))
        throw Error("cannot read the pronouncing dictionary " + dictionary);
    const QByteArray text = source.readAll();
    QByteArray kept;
    kept.reserve(text.size() / 2);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        // The end includes the line feed, so kept lines are copied whole and need no separator.
        end = end < 0 ? text.size() : end + 1;
        const QByteArrayView line(text.constData() + at, end - at);
        // A line without a space gives an empty word, since first() must not be given -1.
        QByteArrayView word = line.first(std::max<qsizetype>(line.indexOf(' '), 0));
        // Further pronunciations are named "word(2)".
        if (const auto variant = word.indexOf('('); variant > 0)
            word.truncate(variant);
        // Variants are looked up by their bare word, so "read(2)" is kept whenever "read" is
        // known.
        if (known.contains(word.toByteArray()))
            kept += line;
        at = end;
    }
    return kept;
}

void removeOthers(const QString& kept) {
    const QFileInfo info(kept);
    QDir folder = info.dir();
    for (const QString& name : folder.entryList({prefix + "*" + suffix}, QDir::Files))
        if (name != info.fileName())
            folder.remove(name);
}

} // namespace

QString keptPath(const QString& languageModel, const QString& dictionary) {
    const QByteArray key = QCryptographicHash::hash(stamp(languageModel) + stamp(dictionary),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    // The 16 hexadecimal digits are the first 64 bits of the hash.
    return QFileInfo(languageModel).absolutePath() + "/" + prefix + QString::fromLatin1(key) +
           suffix;
}

Written write(ngram_model_t* language, const QString& languageModel, const QString& dictionary) {
    const QByteArray lines = linesKnownTo(language, dictionary);
    const QString kept = keptPath(languageModel, dictionary);
    QSaveFile file(kept);
    // Older lists go only after the commit has succeeded, so a failed write leaves them in place.
    if (file.open(QIODevice::WriteOnly) && file.write(lines) == lines.size() && file.commit()) {
        removeOthers(kept);
        return {kept, nullptr};
    }
    auto temporary = std::make_shared<QTemporaryFile>();
    // The decoder opens the file by its name, so the bytes must have left this object's buffer by
    // then.
    if (!temporary->open() || temporary->write(lines) != lines.size() || !temporary->flush())
        throw Error("cannot write the recogniser's word list");
    // The file is deleted with its QTemporaryFile, so the caller must hold on to it until the list
    // has been read.
    return {temporary->fileName(), temporary};
}

} // namespace Speech::Linux::RecognizerWordList

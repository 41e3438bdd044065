#pragma once

#include <QString>
#include <memory>

class QTemporaryFile;
typedef struct ngram_model_s ngram_model_t;

// The lines of a pronouncing dictionary for the words a language model knows. A word outside
// the language model is never heard, so the decoder need not hold the dictionary's other 55,000
// words: 14 MB less per decoder, and a quicker load. Picking the lines takes a tenth of a second
// and needs the language model read first, so the list is kept beside the model and later loads
// read it while the language model loads.
namespace Speech::Linux::RecognizerWordList {

// Where the list for these files is kept: beside the language model, named after both files'
// sizes and times, so a model changed in place gets a list of its own.
QString keptPath(const QString& languageModel, const QString& dictionary);

// A list written for the decoder to read.
struct Written {
    QString path;
    // Set when the list could not be kept and was written to a file of its own.
    std::shared_ptr<QTemporaryFile> temporary;
};

// Writes the list to `keptPath`, whole or not at all, removing lists kept for other versions of
// the files; to a temporary file when the folder takes none. Throws SpeechRecognition::Error
// when the dictionary cannot be read or no list can be written.
Written write(ngram_model_t* language, const QString& languageModel, const QString& dictionary);

} // namespace Speech::Linux::RecognizerWordList

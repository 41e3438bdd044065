#pragma once

#include "Speech/SpeechRecognition.h"

#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <optional>

// What a transducer answers for a pass, judged before anything works on it: a model that answers
// what no speech could have said is refused, whether on its trial or on a dictation.
namespace Speech::Linux::TransducerAnswer {

// The longest word anyone says, in characters.
inline constexpr int longestWord = 60;
// The most combining marks any script writes on one letter.
inline constexpr int mostMarks = 8;

// Word pieces as text: the word-piece mark (U+2581) is a blank wherever it stands, blanks made
// so are single, and a run of combining marks longer than `mostMarks` is cut to that length.
QString asText(const QString& pieces);
// The answer's text as `asText` makes it, trimmed: what is judged and worked on.
QString textOf(const QJsonObject& answer);
// The most words, and characters of words, that `seconds` of speech can carry.
int mostWords(double seconds);
int mostCharacters(double seconds);

// Why the library's answer over `samples` samples of speech (16 kHz) refuses the model: a score
// or a time that is not a finite number, a mark for a word it does not know, more words or
// characters than the speech can carry, a word longer than anyone says, a word or a short
// phrase said over and over, far more often in a row than anyone says it, or an answer that ends
// in one phrase of any length said again and again, as a model stuck in a loop answers. Its text
// is judged as `textOf` gives it. Nothing when it is fit to be worked on.
std::optional<Refusal> fault(const QJsonObject& answer, std::size_t samples);

} // namespace Speech::Linux::TransducerAnswer

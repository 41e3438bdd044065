#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// One normal form of words for comparing what the speaker said with what a rewrite wrote, and
// the small grammar of spoken corrections both sides share. Pure functions; the tables are
// built once, on first use.
namespace Polisher {

// Filler words (lower case); readable by the quality check.
const QSet<QString>& fillers();
// Two-word filler phrases ("you know"), tried in this order.
const QStringList& fillerPhrases();
// Slang words and the two words each stands for ("gonna" -> "going", "to").
const QHash<QString, QStringList>& slang();
// Unit words a spoken amount may carry ("dollars", "percent").
const QSet<QString>& unitWords();
// Words that are, or belong to, a spoken number.
const QSet<QString>& numberWords();
// Words that open a correction at the start of a sentence.
const QSet<QString>& correctionStarts();

// The plain words of a text: lower case, runs of letters, digits and apostrophes, the
// apostrophes then dropped ("Don't" gives "dont"; "3.5" gives "3", "5").
QStringList wordList(const QString& text);

// The comparable words of a text: camel case split, contractions written out, list numbering
// and fillers gone, spelled letters joined, and every number reduced to the one word "#".
QStringList comparable(const QString& text);

// Positions of correction cues among words, ascending.
std::vector<qsizetype> correctionCueIndices(const QStringList& words);

// Whether the word at `at` is a "no" that corrects what came before it.
bool isCorrectionNo(const QStringList& words, qsizetype at);

// The words with the last correction applied: the cue and as many words before it as follow
// it (fillers not counted) are taken back.
QStringList withoutTakenBack(const QStringList& words);

// Whether a word list opens with a correction ("no", "i mean", "make that" ...).
bool startsCorrection(const QStringList& words);

} // namespace Polisher

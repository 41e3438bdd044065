#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The faithfulness guards of the polish: a language-model answer is typed only when none of
// these checks finds that it dropped, added or changed what the speaker said.
namespace Polisher {

// Spoken commands that the rule-based clean-up carries out later, so the model must keep them.
const QStringList& commandPhrases();
// Words that add to what came before rather than replace it ("also", "too" ...).
const QSet<QString>& addingWords();

// Why `polished` may not be typed for `raw`, or nothing when it is faithful. The reasons, in the
// order they are tested: "empty", "lost a spoken command", "too short", "too long",
// "lost the end", "lost a sentence", "added an ending", "lost a not", "new words",
// "changed a number", "changed a time", "changed a name".
std::optional<QString> refusal(const QString& raw, const QString& polished, bool asPrompt);

// Whether the written comparable words still end the way the speaker ended.
bool keepsTheEnd(const QStringList& said, const QStringList& wrote);
// Whether every spoken sentence of `raw` left a trace in the written comparable words.
bool keepsEverySentence(const QString& raw, const QStringList& wrote);
// How many negating words there are; a "no" that corrects counts for nothing.
int negatives(const QStringList& words);
// How many times of day ("pm", and "am" after a number) there are.
int dayParts(const QStringList& words);
// The capitalised words of `wrote` that the speaker never said, repeats kept.
QStringList newNames(const QSet<QString>& said, const QString& wrote);

} // namespace Polisher

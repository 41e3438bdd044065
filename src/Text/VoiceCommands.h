#pragma once

#include <QSet>
#include <QString>

// The stages that act on what the speaker said rather than on how it should look.
namespace TextProcessor {

// Short words whose immediate repetition is taken for a stutter.
const QSet<QString>& stutterWords();

// Carries out "scratch that", "new paragraph" and "new line".
QString applyVoiceCommands(const QString& text);

// Removes hesitation sounds (um, uh, erm ...) and tidies the punctuation they leave.
QString removeFillers(const QString& text);

// Collapses an accidentally repeated short word ("the the" -> "the").
QString removeStutters(const QString& text);

} // namespace TextProcessor

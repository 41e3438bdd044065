#pragma once

#include "Runtime/Task.h"
#include "Text/VocabEntry.h"

#include <QString>
#include <QStringList>
#include <vector>

class Preferences;

// Command-line modes that live beside the entry point.
namespace Modes {

// Whether the guard that catches a spoken question turned into a numbered list decides its
// reference cases right ("--promptguardtest"); answers the exit status.
int promptGuardTest();

// Sends `text` through the language-model polish for the prompt writing style and then through
// the clean-up, printing both results ("--prompttest"); answers the exit status.
Task<int> promptTest(QString text);

// The vocabulary entries of an AI-chat prompt: unscoped ones and those scoped to code,
// terminals or AI chat, in their order.
std::vector<VocabEntry> promptVocabulary(const std::vector<VocabEntry>& vocabulary);

// Cleans up every text among the arguments with the user's own settings for the kind of
// application "--category" names, printing each text and its result ("--process"); answers
// the exit status.
int process(const QStringList& arguments);

// The lines "--process" prints for these arguments (the program path first) with these
// settings: each text, then "  → " and its result, as printing escapes them (line breaks too).
QStringList processLines(const QStringList& arguments, const Preferences& preferences);

} // namespace Modes

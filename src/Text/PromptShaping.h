#pragma once

#include <QString>
#include <QStringList>

// Shaping the language model's answer in the prompt writing style: requests that end in a
// question mark become statements, and two or more separate tasks become a numbered list.
namespace Polisher {

// The verbs that open a task, in alphabetical order.
const QStringList& taskVerbs();

// A one-line answer with its question marks fixed and its separate tasks turned into a numbered
// list. An answer that already spans lines is returned unchanged.
QString shapePrompt(const QString& text);

// Whether the model turned a spoken question into a numbered list.
bool listsAQuestion(const QString& raw, const QString& polished);

} // namespace Polisher

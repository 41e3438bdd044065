#pragma once

#include "Runtime/Task.h"
#include "Text/AppCategory.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace SelfTests {

// Runs one audio file through the whole dictation chain as a live dictation would, prints each
// stage and answers whether it passed ("--transcribe"). "--pad" and "--room-only" are read
// from `arguments`.
Task<bool> transcribe(QString path, AppCategory category, float gain, std::optional<bool> polish,
                      std::optional<QString> expected, QStringList arguments);

// The mode's entry: its options read from `arguments`; the exit status.
Task<int> transcribeMode(QStringList arguments);

} // namespace SelfTests

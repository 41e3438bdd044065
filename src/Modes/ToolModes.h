#pragma once

#include "Dictation/GameGuard.h"

#include <QLocale>
#include <QStringList>

class Usage;

// Command-line tools that report on the user's state without changing it.
namespace ToolModes {

// The word total, streak and minutes saved, then one line per rung ("--usage").
int usage();
QStringList usageLines(const Usage& usage, const QLocale& locale);

// Whether the game guard would pause dictation now ("--gamecheck").
int gameCheck();
QString gameCheckLine(const GameGuard::Reason& reason);

} // namespace ToolModes

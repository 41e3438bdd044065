#pragma once

#include "Model/AppState.h"
#include "Runtime/Task.h"
#include "Text/AppCategory.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The entry point's command-line dispatch: which mode a command line names, and the values the
// dispatcher reads for it.
namespace Dispatch {

// The headings the usage lists the modes under; the program's own internal modes are not listed.
enum class Group { dictation, previews, selfTests, tools, internal };

struct Mode {
    QStringList flags; // any of them selects the mode
    // What the flag's value is ("an audio file") for a mode whose flag takes one; empty for a
    // flag that stands alone.
    QString needs;
    // Runs the mode and answers the process's exit status.
    std::function<int()> run;
    Group group = Group::tools;
    // The usage's line: what follows the flags on the command line, and what the mode does.
    QString synopsis;
    QString summary;
    // The numeric options the mode reads; a value out of range is refused before it runs.
    QStringList numbers;
    // Whether the mode may change the user's own settings; every other mode works on a copy in
    // memory.
    bool writesUserSettings = false;

    bool takesValue() const { return !needs.isEmpty(); }
};

// The command-line arguments, program path first, as the process received them.
const QStringList& args();
void setArgs(QStringList arguments);

// The argument after the first exact occurrence of `flag`; nothing when absent or last.
std::optional<QString> argAfter(const QStringList& arguments, const QString& flag);
std::optional<QString> argAfter(const QString& flag);

// The modes in the order they are tested.
const std::vector<Mode>& modes();
// The first mode, in table order, that the arguments select.
const Mode* match(const QStringList& arguments);
// The option to refuse when no mode matched: the first argument after the program path that
// begins with "--", else the first argument after the program path of any kind.
std::optional<QString> unknownOption(const QStringList& arguments);
// The lines that refuse it: a mode's flag without its value says what the mode needs, anything
// else is an unknown option and a pointer to the usage.
QString refusal(const QString& option);
// The first option ("--" and more) that is given more than once, and the line that refuses it.
std::optional<QString> repeatedOption(const QStringList& arguments);
QString repeatRefusal(const QString& option);

// What "--help" prints: how the app starts, then every mode under its heading, no line wider
// than a terminal's 80 columns.
QString usage();
// What "--version" prints.
QString versionLine();

// Values the dispatcher reads for particular modes.
AppCategory processCategory(const QStringList& arguments);
AppCategory firstCategory(const QStringList& arguments);
QString corpusPath(const QStringList& arguments);
QStringList appKeys(const QStringList& arguments);
int endToEndCount(const QStringList& arguments);
double seconds(const QStringList& arguments, double fallback);
QString settingsTab(const QStringList& arguments);
void prepareHudPreview(const QStringList& arguments, AppState& state);

// Runs a task-kind mode: the task starts on the main thread, the event loop turns, and the
// task's answer (1 when it threw) becomes the exit status.
int runTask(Task<int> task);

// The whole entry point: switches, dispatch, refusal or the menu-bar application.
int run(int argc, char** argv);

} // namespace Dispatch

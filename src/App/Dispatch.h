#pragma once

#include "Model/AppState.h"
#include "Runtime/Task.h"
#include "Text/AppCategory.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The entry point's command-line dispatch: which mode a command line names, and the values the
// dispatcher reads for it.
namespace Dispatch {

// The headings the usage lists the modes under; the program's own internal modes are not listed.
enum class Group { dictation, previews, selfTests, tools, internal };

// What a mode makes of the arguments that are no option: nothing (each is refused), any number
// of them (texts, files), or one word of a kind of its own.
enum class Words { none, one, many };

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
    // The options the mode reads: switches stand alone, each of `values` takes the argument
    // after it as it is, even one that begins with "--".
    QStringList switches;
    QStringList values;
    // The numeric options the mode reads; a value out of range is refused before it runs.
    QStringList numbers;
    Words words = Words::none;
    // For a mode that takes one word: whether an argument is such a word, and what the words
    // are, for a person. For a mode that takes any number of words, which needs one at least:
    // what a word is ("a text").
    bool (*isWord)(const QString&) = nullptr;
    QString wordKind;
    // Whether the mode may change the user's own settings; every other mode works on a copy in
    // memory.
    bool writesUserSettings = false;
    // Options of `values` whose value is a word of a kind of their own ("--category email").
    struct Choice {
        QString option;
        bool (*isWord)(const QString&) = nullptr;
        QString kind; // one such word, for a person: "an effect: face, pixels, ..."
    };
    std::vector<Choice> choices;
    // Switches that say opposite things, so that only one of each pair may be given.
    std::vector<std::pair<QString, QString>> exclusive;
    // Options that mean something only beside another one: the option, and the one it goes with.
    std::vector<std::pair<QString, QString>> within;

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
// The first mode, in table order, that the arguments select. An argument that is the value of
// an option or of a mode's flag selects nothing, even one that names a mode.
const Mode* match(const QStringList& arguments);
// The refusal of a command line that selects a mode but holds an argument the mode would not
// use: a second mode, an option the mode does not take, an option joined to its value
// ("--gain=2"), an option without its value, a word the mode does not take. Nothing when every
// argument is used, or when no mode is selected.
std::optional<QString> unusedArgument(const QStringList& arguments);
// The option to refuse when no mode matched: the first argument after the program path that
// begins with "--", else the first argument after the program path of any kind.
std::optional<QString> unknownOption(const QStringList& arguments);
// The line that refuses it: a mode's flag without its value says what the mode needs, one
// joined to a value says to give the value apart or that the flag takes none, anything else is
// an unknown option with a pointer to the usage.
QString refusal(const QString& option);
// The first option ("--" and more, or "-h") that is given more than once, and the line that
// refuses it.
std::optional<QString> repeatedOption(const QStringList& arguments);
QString repeatRefusal(const QString& option);
// The refusal of a command line that gives "--help", "-h" or "--version" beside anything else,
// which they would leave unused.
std::optional<QString> aloneRefusal(const QStringList& arguments);

// What a command line comes to before any mode or the app starts: the text to print and the
// status to end with. A refusal is one line, with every argument it names shown on that line as
// ModeOptions::shown shows it, said on standard error with status 2; the usage and the version
// are the output asked for. Nothing when a mode or the app is to start.
struct Answer {
    QString text;
    int status = 0;
    bool isRefusal() const { return status != 0; }
};
std::optional<Answer> answer(const QStringList& arguments);

// Where the program found its display before Qt started: none named, one to show windows on,
// or one named that takes no client (a stale DISPLAY over SSH), on which Qt would abort.
enum class Display { missing, reachable, unreachable };
// The line that refuses a preview or a demo that nobody could see: on no display, or on one
// that cannot be reached, where the program chose Qt's offscreen platform itself. One that saves
// its picture ("--snapshot") or records its frames ("--record") runs. Nothing when the mode
// shows no window or it can be seen.
std::optional<QString> unseenWindow(const QStringList& arguments, Display display,
                                    const QString& displayName, bool offscreenChosen);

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

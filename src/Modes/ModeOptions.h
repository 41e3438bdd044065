#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The numbers the command-line modes take ("--seconds 2.5"): the range of each option, one
// reader for all of them, and the line that refuses a value out of its range before the mode
// starts. A value the reader gives is always a finite number within the range.
namespace ModeOptions {

struct Option {
    enum class Kind { number, wholeNumber, size };
    QString flag;
    Kind kind = Kind::number;
    double least = 0;
    // Whether `least` itself is out of the range ("above 0").
    bool aboveLeast = false;
    std::optional<double> most;
    // An option that may stand alone ("--tall"): a following word that is no number is then
    // not its value but another argument.
    bool valueOptional = false;
};

// Every numeric option of every mode.
const std::vector<Option>& options();
const Option* find(const QString& flag);

// What the option takes, for a person: "a number from 0.1 to 3600", "a whole number from 1 to
// 100", "WIDTHxHEIGHT, two numbers above 0".
QString rangeText(const Option& option);

// Whether the argument after the option is its value: always, but for an option that may stand
// alone only when that argument is meant as a number.
bool isValue(const QString& flag, const QString& next);

// The option's value: nothing when the option is absent or its value is out of range.
std::optional<double> number(const QStringList& arguments, const QString& flag);
std::optional<QSizeF> size(const QStringList& arguments, const QString& flag);

// The refusal for the first of `flags` present among the arguments whose value is missing or
// out of range: "Tavrin: --seconds needs a number from 0.1 to 3600, not 1e9."
std::optional<QString> refusal(const QStringList& arguments, const QStringList& flags);

// An argument as a refusal shows it, which must stay one line a person can read whatever was
// typed or pasted: escaped as every printed line is (Runtime::escaped: "\n", "\x1b", "\u202e"),
// and a long one cut after `shownLength` characters with how long it was ("aaa… (5000
// characters)").
inline constexpr qsizetype shownLength = 60;
QString shown(const QString& argument);

} // namespace ModeOptions

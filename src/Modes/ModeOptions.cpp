#include "Modes/ModeOptions.h"

#include "Runtime/ConsoleLines.h"
#include "Runtime/Regex.h"
#include "Settings/SettingsWindowController.h"
#include "Ui/ImageBounds.h"

#include <algorithm>
#include <cmath>

namespace ModeOptions {

namespace {

using Kind = Option::Kind;

// A number from the command line: a decimal text whose value is finite. "nan", "inf" and
// values past a double's range are no numbers here.
std::optional<double> parsed(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Whether the text is meant as a number, good or not ("nan", "1e400", "1,5"), rather than a
// word.
bool looksNumeric(const QString& text) {
    static const Regex start(uR"(^[ \t\n\x0B\f\r]*[+-]?[.]?[0-9])");
    bool ok = false;
    text.toDouble(&ok);
    return ok || start.contains(text);
}

bool inRange(const Option& option, double value) {
    if (option.aboveLeast ? value <= option.least : value < option.least)
        return false;
    if (option.most && value > *option.most)
        return false;
    return option.kind != Kind::wholeNumber || std::floor(value) == value;
}

std::optional<double> valid(const Option& option, const QString& text) {
    const auto value = parsed(text);
    return value && inRange(option, *value) ? value : std::nullopt;
}

std::optional<QSizeF> validSize(const Option& option, const QString& text) {
    const QStringList sides = text.split(u'x');
    if (sides.size() != 2)
        return std::nullopt;
    const auto width = valid(option, sides[0]);
    const auto height = valid(option, sides[1]);
    if (!width || !height)
        return std::nullopt;
    return QSizeF(*width, *height);
}

bool validText(const Option& option, const QString& text) {
    return option.kind == Kind::size ? validSize(option, text).has_value()
                                     : valid(option, text).has_value();
}

// The argument after the first occurrence of the flag: nothing when the flag is absent or last,
// or, for an option that may stand alone, when what follows is no number of any kind.
std::optional<QString> valueText(const Option& option, const QStringList& arguments) {
    const auto at = arguments.indexOf(option.flag);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    const QString& text = arguments[at + 1];
    if (option.valueOptional && !looksNumeric(text))
        return std::nullopt;
    return text;
}

QString shown(double value) {
    return QString::number(value, 'g', 12);
}

} // namespace

const std::vector<Option>& options() {
    // An hour: the previews and demos are watched or filmed, and a recording at 30 frames a
    // second for longer would fill a disk with frames.
    constexpr double longestSeconds = 3600;
    static const std::vector<Option> table{
        {"--seconds", Kind::number, 0.1, false, longestSeconds},
        {"--slow", Kind::number, 0.1, false, 100},
        // Sizes a person can ask for; the window and image bounds still refuse what cannot be
        // drawn at the size asked, naming the pixels.
        {"--zoom", Kind::number, 0.1, false, 100},
        {"--scale", Kind::number, 0.1, false, 100},
        {"--fps", Kind::number, 0.1, false, 120},
        // A height below the settings window's least would be no height asked.
        {"--tall", Kind::number, double(SettingsWindowController::minimumSize.height()), false,
         double(ImageBounds::maxSide), true},
        {"--windowsize", Kind::size, 1, false, std::nullopt},
        {"--gain", Kind::number, 0.01, false, 100},
        {"--pad", Kind::number, 0, false, 600},
        {"--repeat", Kind::wholeNumber, 1, false, 100},
        {"--count", Kind::wholeNumber, 1, false, 100},
    };
    return table;
}

const Option* find(const QString& flag) {
    const auto& table = options();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Option& option) { return option.flag == flag; });
    return found == table.end() ? nullptr : &*found;
}

QString rangeText(const Option& option) {
    QString bounds =
        option.aboveLeast ? "above " + shown(option.least) : "from " + shown(option.least);
    if (option.most)
        bounds += (option.aboveLeast ? " and at most " : " to ") + shown(*option.most);
    switch (option.kind) {
    case Kind::wholeNumber:
        return "a whole number " + bounds;
    case Kind::size:
        return "WIDTHxHEIGHT, two numbers " + bounds;
    case Kind::number:
        break;
    }
    return "a number " + bounds;
}

bool isValue(const QString& flag, const QString& next) {
    const Option* option = find(flag);
    return option && (!option->valueOptional || looksNumeric(next));
}

std::optional<double> number(const QStringList& arguments, const QString& flag) {
    const Option* option = find(flag);
    if (!option || option->kind == Kind::size)
        return std::nullopt;
    const auto text = valueText(*option, arguments);
    return text ? valid(*option, *text) : std::nullopt;
}

std::optional<QSizeF> size(const QStringList& arguments, const QString& flag) {
    const Option* option = find(flag);
    if (!option || option->kind != Kind::size)
        return std::nullopt;
    const auto text = valueText(*option, arguments);
    return text ? validSize(*option, *text) : std::nullopt;
}

std::optional<QString> refusal(const QStringList& arguments, const QStringList& flags) {
    for (const QString& flag : flags) {
        const Option* option = find(flag);
        if (!option || !arguments.contains(flag))
            continue;
        const auto text = valueText(*option, arguments);
        if (!text && option->valueOptional)
            continue;
        if (text && validText(*option, *text))
            continue;
        const QString needs = "Tavrin: " + flag + " needs " + rangeText(*option);
        return text ? needs + ", not " + shown(*text) + "." : needs + ".";
    }
    return std::nullopt;
}

QString shown(const QString& argument) {
    const QList<uint> characters = argument.toUcs4();
    QString text;
    for (const uint code : characters) {
        const auto c = char32_t(code);
        const QString piece = Runtime::escaped(c);
        if (text.size() + piece.size() > shownLength)
            return text + "\u2026 (" + QString::number(characters.size()) + " characters)";
        text += piece;
    }
    return text;
}

} // namespace ModeOptions

#include "App/Dispatch.h"
#include "Modes/ModeOptions.h"

#include <gtest/gtest.h>

namespace {

QStringList line(const QString& mode, const QString& option, const QString& value) {
    return {"/usr/bin/tavrin", mode, option, value};
}

// Every numeric option against values no option takes, and against one it does take: the bad
// ones are refused with the option and its range, and the reader never hands them to a mode.
TEST(ModeOptions, ValuesOutOfRangeAreRefusedAndNeverRead) {
    struct Row {
        const char* option;
        const char* good;
        double read;
        const char* range;
    };
    const Row rows[] = {
        {"--seconds", "2.5", 2.5, "a number from 0.1 to 3600"},
        {"--slow", "2", 2, "a number from 0.1 to 100"},
        {"--zoom", "1.5", 1.5, "a number from 0.1 to 100"},
        {"--scale", "2", 2, "a number from 0.1 to 100"},
        {"--fps", "24", 24, "a number from 0.1 to 120"},
        {"--tall", "900", 900, "a number from 460 to 16384"},
        {"--gain", "0.5", 0.5, "a number from 0.01 to 100"},
        {"--pad", "0", 0, "a number from 0 to 600"},
        {"--repeat", "5", 5, "a whole number from 1 to 100"},
        {"--count", "7", 7, "a whole number from 1 to 100"},
    };
    // A value too small to be shown or drawn counts as much as one too large.
    const char* const bad[] = {"nan",   "inf",    "-inf",  "0",    "-1", "1e9",
                               "1e400", "1e-300", "1e308", "soon", "",   "1,5"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        ASSERT_NE(ModeOptions::find(row.option), nullptr);
        EXPECT_EQ(ModeOptions::rangeText(*ModeOptions::find(row.option)), row.range);
        const auto good = line("--mode", row.option, row.good);
        EXPECT_EQ(ModeOptions::refusal(good, {row.option}), std::nullopt);
        EXPECT_EQ(ModeOptions::number(good, row.option), row.read);
        for (const char* value : bad) {
            SCOPED_TRACE(value);
            const auto arguments = line("--mode", row.option, value);
            // "0" is in the pad's range, and 1e-300 is as good as it: no room tone.
            if (QString(row.option) == "--pad" &&
                (QString(value) == "0" || QString(value) == "1e-300"))
                continue;
            // A word after "--tall" is the tab, not its height.
            const bool word = QString(row.option) == "--tall" &&
                              (QString(value) == "soon" || QString(value).isEmpty());
            EXPECT_EQ(ModeOptions::number(arguments, row.option), std::nullopt);
            const auto refused = ModeOptions::refusal(arguments, {row.option});
            if (word) {
                EXPECT_EQ(refused, std::nullopt);
                continue;
            }
            EXPECT_EQ(refused, "Tavrin: " + QString(row.option) + " needs " + row.range + ", not " +
                                   value + ".");
        }
    }
}

TEST(ModeOptions, WholeNumbersAndSizes) {
    const std::pair<QStringList, std::optional<double>> counts[] = {
        {line("--e2e", "--count", "2.5"), std::nullopt},
        {line("--e2e", "--count", "2.0"), 2},
        {line("--e2e", "--count", "+3"), 3},
        {line("--e2e", "--count", "101"), std::nullopt},
        {line("--e2e", "--count", "100"), 100},
    };
    for (const auto& [arguments, read] : counts)
        EXPECT_EQ(ModeOptions::number(arguments, "--count"), read)
            << arguments.join(' ').toStdString();

    const std::pair<const char*, std::optional<QSizeF>> sizes[] = {
        {"900x700", QSizeF(900, 700)}, {"900.5x7e2", QSizeF(900.5, 700)},
        {"900x700x1", std::nullopt},   {"900", std::nullopt},
        {"0x700", std::nullopt},       {"900xnan", std::nullopt},
        {"-900x700", std::nullopt},    {"x", std::nullopt},
        {"1e-300x700", std::nullopt},  {"1x1", QSizeF(1, 1)},
    };
    for (const auto& [value, read] : sizes) {
        const auto arguments = line("--settingspreview", "--windowsize", value);
        EXPECT_EQ(ModeOptions::size(arguments, "--windowsize"), read) << value;
        EXPECT_EQ(ModeOptions::refusal(arguments, {"--windowsize"}).has_value(), !read) << value;
    }
    EXPECT_EQ(ModeOptions::refusal(line("--settingspreview", "--windowsize", "900x700x1"),
                                   {"--windowsize"}),
              "Tavrin: --windowsize needs WIDTHxHEIGHT, two numbers from 1, not 900x700x1.");
}

// An option given last has no value: refused, unless it may stand alone ("--tall").
TEST(ModeOptions, AnOptionWithoutItsValue) {
    const QStringList seconds{"tavrin", "--hudloop", "--seconds"};
    EXPECT_EQ(ModeOptions::refusal(seconds, {"--seconds"}),
              "Tavrin: --seconds needs a number from 0.1 to 3600.");
    EXPECT_EQ(ModeOptions::number(seconds, "--seconds"), std::nullopt);
    const QStringList tall{"tavrin", "--settingspreview", "dictionary", "--tall"};
    EXPECT_EQ(ModeOptions::refusal(tall, {"--tall"}), std::nullopt);
    EXPECT_EQ(ModeOptions::refusal({"tavrin", "--hudloop"}, {"--seconds"}), std::nullopt);
}

// Only the options the mode reads are checked: a value that means nothing to the mode run is
// left alone, and the first bad one of the mode's own is the one refused.
TEST(ModeOptions, EachModeChecksTheOptionsItReads) {
    const QStringList arguments{"tavrin", "--hudloop", "--count",   "nan",
                                "--slow", "0",         "--seconds", "1e9"};
    EXPECT_EQ(ModeOptions::refusal(arguments, {"--seconds", "--slow"}),
              "Tavrin: --seconds needs a number from 0.1 to 3600, not 1e9.");
    EXPECT_EQ(ModeOptions::refusal(arguments, {"--zoom"}), std::nullopt);
    for (const auto& mode : Dispatch::modes())
        for (const auto& option : mode.numbers)
            EXPECT_NE(ModeOptions::find(option), nullptr) << option.toStdString();
}

// An argument shown in a refusal stays one line of what a person can read: what would break
// the line, move the cursor or turn the text around is escaped, everything else is kept as
// typed, and a long one is cut, never inside an escape or a character, with its length.
TEST(ModeOptions, AnArgumentIsShownOnOneBoundedLine) {
    const auto limit = ModeOptions::shownLength;
    const QString ellipsis = u"\u2026"_qs;
    struct Case {
        const char* label;
        QString argument;
        QString shown;
    };
    const Case cases[] = {
        {"plain", "--gain", "--gain"},
        {"a line break", "a\nb", "a\\nb"},
        {"a tab and a carriage return", "a\tb\rc", "a\\tb\\rc"},
        {"a terminal's escape", "\x1b[2J", "\\x1b[2J"},
        {"delete and a C1 control", u"a\x7f\u0085"_qs, "a\\x7f\\x85"},
        {"Unicode line and paragraph separators", u"a\u2028b\u2029"_qs, "a\\u2028b\\u2029"},
        {"a right-to-left override", u"\u202Egnp.exe"_qs, "\\u202egnp.exe"},
        {"letters, accents and a pictograph kept", u"caf\u00E9 \U0001F600"_qs,
         u"caf\u00E9 \U0001F600"_qs},
        {"exactly the length shown", QString(limit, u'a'), QString(limit, u'a')},
        {"one character more", QString(limit + 1, u'a'),
         QString(limit, u'a') + ellipsis + " (" + QString::number(limit + 1) + " characters)"},
        {"an escape that does not fit whole", QString(limit - 2, u'a') + "\x1b",
         QString(limit - 2, u'a') + ellipsis + " (" + QString::number(limit - 1) + " characters)"},
        {"a pictograph that does not fit whole", QString(limit - 1, u'a') + u"\U0001F600"_qs,
         QString(limit - 1, u'a') + ellipsis + " (" + QString::number(limit) + " characters)"},
        {"five thousand line breaks", QString(5000, u'\n'),
         QString(limit / 2 * 2, u'x').replace("xx", "\\n") + ellipsis + " (5000 characters)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModeOptions::shown(c.argument), c.shown) << c.label;
}

} // namespace

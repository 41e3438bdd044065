#pragma once

#include "Text/TextProcessor.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>
#include <vector>

// The rule-based clean-up of the dictation road checked on plain text against reference cases,
// with the word counter, a reward crossing, the application categories and the games category
// ("--texttest"). Only failing cases print, then one summary line.
namespace TextTest {

struct KeyCase {
    QString input;
    QString text;
    std::optional<TextProcessor::TrailingKey> key;
};
struct WordCountCase {
    QString text;
    int count;
};
struct GameCase {
    QString path;
    bool expected;
};

const std::vector<KeyCase>& keyCases();
const std::vector<WordCountCase>& wordCountCases();
// Applications at the places the platform installs them; a case runs only when its file exists.
const std::vector<GameCase>& gameCases();

// A text between double quotation marks with line feeds, tabs, quotation marks and backslashes
// escaped.
QString debugForm(const QString& text);
// The three lines of a failing pipeline case.
QStringList pipelineFailure(const QString& label, const QString& input, const QString& got,
                            const QString& expected);

// Runs every section and prints to `out` (standard output when none); answers the exit status.
int run(QTextStream* out = nullptr);

} // namespace TextTest

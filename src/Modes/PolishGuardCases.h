#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The reference cases of the polish-guard and prompt-guard self-tests: what a speaker said
// paired with a fixed model answer or an expected result. "\n" in a text is one line feed.
namespace PolishGuardCases {

struct GuardCase {
    int number; // the order of running
    QString label;
    bool asPrompt;
    QString said;
    QString answer;
    bool accept; // whether the guard must let the answer through
};

struct NumberCase {
    QString said;
    QString wrote;
    bool match;
    QString label;
};

// A text function's input and the output it must give exactly.
struct TextCase {
    QString label;
    QString input;
    QString expected;
};

struct PromptGuardCase {
    QString raw;
    QString polished;
    bool listsAQuestion;
    QString label;
};

// All 101 guard cases, by number.
const std::vector<GuardCase>& guardCases();
const std::vector<NumberCase>& numberCases();
const std::vector<TextCase>& shapeCases();
const std::vector<TextCase>& bulletCases();
const std::vector<TextCase>& stutterChecks();
// Texts that stutter removal must return unchanged.
const QStringList& stutterKeepers();
const std::vector<TextCase>& correctionCases();
const std::vector<PromptGuardCase>& promptGuardCases();

} // namespace PolishGuardCases

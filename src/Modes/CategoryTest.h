#pragma once

#include "Text/AppCategory.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// How applications are sorted into kinds from their identity, name and window title, checked
// against reference cases ("--categorytest").
namespace CategoryTest {

struct Case {
    QString bundleID;
    QString appName;
    std::optional<QString> title;
    AppCategory expected;
    QString label;
};

const std::vector<Case>& cases();

// A line for each case whose kind is not the one expected.
QStringList failures(const std::vector<Case>& cases);

// Prints a line per failing case and the summary; answers the exit status.
int run();

} // namespace CategoryTest

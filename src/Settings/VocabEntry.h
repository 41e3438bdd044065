#pragma once

#include "Settings/AppCategory.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

// One word of the user's own vocabulary with the ways the recogniser mishears it.
struct VocabEntry {
    QUuid id;
    QString written;
    QString spoken; // comma-separated spoken forms
    std::optional<bool> learned;
    std::optional<std::vector<AppCategory>> apps;

    // The comma-separated forms of `spoken`, trimmed, empty pieces dropped.
    QStringList spokenForms() const;

    bool operator==(const VocabEntry&) const = default;
};

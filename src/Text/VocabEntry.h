#pragma once

#include "Text/AppCategory.h"

#include <QJsonObject>
#include <QJsonValue>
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
    // Whether the entry is in scope for a dictation into an application of this kind.
    bool appliesTo(AppCategory category) const;

    // "learned" and "apps" are left out when absent.
    QJsonObject toJson() const;
    // Needs "id", "written" and "spoken"; an unknown category in "apps" gives nothing.
    static std::optional<VocabEntry> fromJson(const QJsonValue& json);

    bool operator==(const VocabEntry&) const = default;
};

#pragma once

#include "Text/VocabEntry.h"

#include <QUuid>
#include <optional>
#include <vector>

// A dictionary word as the user keeps it, with a fresh id.
inline VocabEntry word(const QString& written, const QString& spoken,
                       std::optional<bool> learned = {},
                       std::optional<std::vector<AppCategory>> apps = {}) {
    return VocabEntry{QUuid::createUuid(), written, spoken, learned, std::move(apps)};
}

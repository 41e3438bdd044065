/*
 * Carries the writing style, vocabulary, target category and stage switches into the clean-up; the
 * verbatim style skips the switchable stages whatever their flags say.
 */
#pragma once

#include "Text/AppCategory.h"
#include "Text/VocabEntry.h"
#include "Text/WritingStyle.h"

#include <vector>

// The switches of one clean-up run.
struct TextOptions {
    WritingStyle style = WritingStyle::formal;
    std::vector<VocabEntry> vocabulary;
    bool removeFillers = true;
    bool voiceCommands = true;
    AppCategory category = AppCategory::other;
    bool smartLists = true;
    bool corrections = true;
    bool codeCasing = true;
};

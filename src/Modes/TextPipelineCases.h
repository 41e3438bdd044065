#pragma once

#include "Text/AppCategory.h"
#include "Text/InsertionContext.h"
#include "Text/VocabEntry.h"
#include "Text/WritingStyle.h"

#include <QString>
#include <vector>

// The reference edge cases of the whole clean-up: one transcript each, run with every switch
// on and the fixed vocabulary of pipelineVocabulary(). The unit tests and the text self-test
// ("--texttest") share them.
struct PipelineCase {
    const char* label;
    const char* input;
    WritingStyle style;
    AppCategory category;
    InsertionContext context;
    const char* expected;
};

const std::vector<PipelineCase>& pipelineCases();
// The vocabulary the cases are cleaned with: every entry valid in every kind of application.
std::vector<VocabEntry> pipelineVocabulary();

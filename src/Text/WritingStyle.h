#pragma once

#include <array>
#include <optional>
#include <string_view>

// How a dictation's text is cased and punctuated. Stored by raw value.
enum class WritingStyle { formal, casual, veryCasual, prompt, verbatim };

inline constexpr std::array<WritingStyle, 5> allWritingStyles{
    WritingStyle::formal, WritingStyle::casual, WritingStyle::veryCasual, WritingStyle::prompt,
    WritingStyle::verbatim};

std::string_view rawValue(WritingStyle style);
// Whether the style's text comes from the on-device language model, without which it reads as
// Formal: only Prompt's does.
bool needsLanguageModel(WritingStyle style);
std::optional<WritingStyle> writingStyleFromRaw(std::string_view raw);

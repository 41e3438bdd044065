/*
 * Converts between the writing styles and the strings they are stored under; reading back searches
 * with the same switch that writes, so the two directions cannot drift apart, and an unknown
 * string gives no style.
 */
#include "Text/WritingStyle.h"

std::string_view rawValue(WritingStyle style) {
    switch (style) {
    case WritingStyle::formal:
        return "formal";
    case WritingStyle::casual:
        return "casual";
    case WritingStyle::veryCasual:
        return "veryCasual";
    case WritingStyle::prompt:
        return "prompt";
    case WritingStyle::verbatim:
        return "verbatim";
    }
    return "formal";
}

std::optional<WritingStyle> writingStyleFromRaw(std::string_view raw) {
    for (auto style : allWritingStyles)
        if (rawValue(style) == raw)
            return style;
    return std::nullopt;
}

bool needsLanguageModel(WritingStyle style) {
    return style == WritingStyle::prompt;
}

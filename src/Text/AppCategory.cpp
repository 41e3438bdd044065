/*
 * Turns categories into the strings they are stored as and back, with the switch as the one table
 * for both directions.
 */
#include "Text/AppCategory.h"

std::string_view rawValue(AppCategory category) {
    switch (category) {
    case AppCategory::messaging:
        return "messaging";
    case AppCategory::email:
        return "email";
    case AppCategory::documents:
        return "documents";
    case AppCategory::code:
        return "code";
    case AppCategory::terminal:
        return "terminal";
    case AppCategory::aiChat:
        return "aiChat";
    case AppCategory::other:
        return "other";
    }
    return "other";
}

// Matches exactly, case included: "aichat" gives nothing. Only categories listed in
// allAppCategories can be found.
std::optional<AppCategory> appCategoryFromRaw(std::string_view raw) {
    for (auto category : allAppCategories)
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The kind of application a dictation goes to. Stored by raw value.
enum class AppCategory { messaging, email, documents, code, terminal, aiChat, other };

inline constexpr std::array<AppCategory, 7> allAppCategories{
    AppCategory::messaging, AppCategory::email,  AppCategory::documents, AppCategory::code,
    AppCategory::terminal,  AppCategory::aiChat, AppCategory::other};

std::string_view rawValue(AppCategory category);
std::optional<AppCategory> appCategoryFromRaw(std::string_view raw);

#pragma once

#include <cctype>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// Names a parameterised case in words that GoogleTest takes (letters and digits): the first words
// of `text` run together, each after the first starting with a capital, e.g. "Send it, press
// enter." becomes "sendItPressEnter" and "don't" "dont". An empty text is "empty", one without
// a letter or digit "noWords", one of digits alone "number" and its digits.
inline std::string caseName(std::string_view text, std::size_t maxWords = 8) {
    std::string name;
    std::size_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'' && inWord)
            continue;
        if (byte >= 0x80 || !std::isalnum(byte)) {
            inWord = false;
            continue;
        }
        if (!inWord && ++words > maxWords)
            break;
        const bool capital = !inWord && words > 1;
        const bool small = !inWord && words == 1;
        name += capital ? char(std::toupper(byte)) : small ? char(std::tolower(byte)) : c;
        inWord = true;
    }
    if (name.empty())
        return text.empty() ? "empty" : "noWords";
    // Digits alone would read as the case's place in its table.
    if (name.find_first_not_of("0123456789") == std::string::npos)
        return "number" + name;
    return name;
}

inline std::string caseName(const char* text, std::size_t maxWords = 8) {
    return caseName(std::string_view(text), maxWords);
}

// A name generator that names each case of a parameterised suite by `field` of its parameter.
template <auto field> struct NamedBy {
    template <class Info> std::string operator()(const Info& info) const {
        return caseName(info.param.*field);
    }
};

// A name generator for the cases of `table` by `field`, for a table whose cases may differ only in
// what is no word (a comma, a capital): a case whose name an earlier one took gets the next
// number after it ("theKesTrelModel_2").
template <class Case, std::size_t size, class Field>
auto namedIn(const Case (&table)[size], Field Case::*field) {
    return [&table, field](const auto& info) {
        std::map<std::string, int> taken;
        std::string name;
        for (std::size_t index = 0; index <= info.index; ++index) {
            name = caseName(table[index].*field);
            if (const int times = ++taken[name]; times > 1)
                name += "_" + std::to_string(times);
        }
        return name;
    };
}

#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace Platform {

// The system's shared spell checker. Used on the main thread only.
class SpellChecker {
public:
    // The location of a range that was not found.
    static constexpr qsizetype notFound = -1;

    struct Range {
        qsizetype location = notFound;
        qsizetype length = 0;
    };

    virtual ~SpellChecker() = default;

    // The first misspelt word of `text` at or after `startingAt` (UTF-16 offsets), checked in
    // `language` ("en"), continuing from the start when `wrap` is set; a range whose location
    // is notFound when the text holds no misspelling.
    virtual Range checkSpelling(const QString& text, qsizetype startingAt, const QString& language,
                                bool wrap, int documentTag) = 0;
};

// The words of `text` as a spell checker sees them (runs of letters and digits with inner
// apostrophes; numbers are never misspelt), searched from `startingAt` and, with `wrap`,
// from the start again: the first word that `isKnown` rejects. Shared by the backends.
SpellChecker::Range firstUnknownWord(const QString& text, qsizetype startingAt, bool wrap,
                                     const std::function<bool(const QString&)>& isKnown);

SpellChecker& spellChecker();
void setSpellChecker(std::unique_ptr<SpellChecker> replacement);

} // namespace Platform

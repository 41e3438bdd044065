#pragma once

#include "Platform/SpellChecker.h"
#include "Runtime/Visibility.h"

#include <QSet>

namespace Platform::Sim {

// A spell checker over a small fixed word list, the same on every machine. Tests add or
// remove words to arrange what counts as correctly spelt. Words match case-insensitively.
class TAVRIN_EXPORT SimSpellChecker : public SpellChecker {
public:
    SimSpellChecker();

    QSet<QString> knownWords; // lower case
    int checks = 0;           // how many times the checker was asked

    Range checkSpelling(const QString& text, qsizetype startingAt, const QString& language,
                        bool wrap, int documentTag) override;
};

} // namespace Platform::Sim

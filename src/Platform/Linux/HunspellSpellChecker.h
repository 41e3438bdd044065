#pragma once

#include "Platform/SpellChecker.h"
#include "Runtime/Visibility.h"

#include <QHash>
#include <memory>

class Hunspell;

namespace Platform::Linux {

// The spell checker of a Linux desktop: hunspell with the system's dictionaries
// (/usr/share/hunspell). "en" uses en_US. A language without a dictionary finds no
// misspelling, the way the platform's checker answers for a language it lacks.
class TAVRIN_EXPORT HunspellSpellChecker : public SpellChecker {
public:
    explicit HunspellSpellChecker(QString dictionaryFolder = QStringLiteral("/usr/share/hunspell"));
    ~HunspellSpellChecker() override;

    Range checkSpelling(const QString& text, qsizetype startingAt, const QString& language,
                        bool wrap, int documentTag) override;

    // Whether a dictionary for the language could be loaded.
    bool hasDictionary(const QString& language);

private:
    Hunspell* dictionary(const QString& language);

    QString folder;
    QHash<QString, std::shared_ptr<Hunspell>> loaded; // null when the language has none
};

} // namespace Platform::Linux

/*
 * Lets a swap through when the heard text holds no word at all or one the spell checker does not
 * know, and otherwise demands that the letters of both texts nearly agree.
 */
#include "Dictation/BoostGuard.h"

#include "Dictation/CorrectionWatcher.h"
#include "Platform/SpellChecker.h"

#include <QStringList>
#include <algorithm>

namespace BoostGuard {

namespace {

constexpr double minimumSimilarity = 0.7;

QStringList heardWords(const QString& heard) {
    QStringList words;
    QString current;
    for (const char32_t c : heard.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U'\'') {
            current += QString::fromUcs4(&c, 1);
            continue;
        }
        if (!current.isEmpty())
            words << std::exchange(current, QString());
    }
    if (!current.isEmpty())
        words << current;
    return words;
}

bool misspelt(const QString& word) {
    if (word.toUcs4().size() < 3)
        return false;
    const auto found = Platform::spellChecker().checkSpelling(word, 0, "en", false, 0);
    return found.location != Platform::SpellChecker::notFound;
}

} // namespace

bool allows(const QString& heard, const QString& replacement) {
    const QStringList words = heardWords(heard);
    if (words.isEmpty())
        return true;
    if (std::any_of(words.begin(), words.end(), misspelt))
        return true;
    // Reached only when the checker knows all the heard words it was asked about: one edit in four
    // letters scores 0.75 and passes, one in three about 0.67 and does not.
    return CorrectionWatcher::letterSimilarity(heard, replacement) >= minimumSimilarity;
}

} // namespace BoostGuard

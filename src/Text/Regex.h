#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

// A regular expression in the platform's syntax (ICU: look-behind, \p{L}, inline (?i)),
// compiled once and usable from any thread. Positions are UTF-16 offsets into the searched
// text. A pattern that cannot be compiled gives an invalid expression that matches nothing;
// callers test isValid() where the text must then stay as it was.
class Regex {
public:
    enum Option { noOptions = 0, caseInsensitive = 1 };

    struct Match {
        qsizetype start = 0;
        qsizetype end = 0;
        // One entry per capture group, index 0 being the whole match; -1 when the group took
        // no part in the match.
        std::vector<qsizetype> groupStart;
        std::vector<qsizetype> groupEnd;
        QString source;

        qsizetype length() const { return end - start; }
        bool took(int group) const;
        QString captured(int group = 0) const;
    };

    explicit Regex(QStringView pattern, int options = noOptions);

    bool isValid() const { return compiled != nullptr; }

    // The first match that starts at or after `from`; the text before `from` is still seen by
    // look-behind and word boundaries.
    std::optional<Match> match(const QString& text, qsizetype from = 0) const;
    // Every match, left to right and not overlapping.
    std::vector<Match> matches(const QString& text) const;
    bool contains(const QString& text) const { return match(text).has_value(); }
    // Every match replaced by the template ($1 names a group; \ escapes). An invalid
    // expression leaves the text unchanged.
    QString replaced(const QString& text, const QString& replacementTemplate) const;
    // The pieces of the text between the matches, empty ones included.
    QStringList split(const QString& text) const;

    // A literal written as a pattern that matches exactly it.
    static QString escaped(QStringView literal);

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled;
};

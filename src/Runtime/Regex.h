#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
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

    // The code points that a case-insensitive match of a literal beginning with `c` may begin
    // with once folded: the simple and the first of the full case folding of `c` (often the
    // same). A text position whose own keys share none with a literal's cannot start it.
    static std::array<char32_t, 2> caseKeys(char32_t c);

    // One matcher over one text, reused for every attempt in it. The text must outlive it.
    class Scanner {
    public:
        Scanner(const Regex& regex, const QString& text);
        Scanner(Scanner&&) noexcept;
        ~Scanner();

        // The match that starts exactly at `position`; look-behind and word boundaries still
        // see the text before it.
        std::optional<Match> at(qsizetype position);
        // The first match at or after `from`, as match() finds it, tried only at the
        // positions `mayStart` allows. It must allow every position where a match can start:
        // it spares the attempts, never changes the result.
        template <class MayStart> std::optional<Match> next(qsizetype from, MayStart mayStart) {
            for (qsizetype position = from; position <= text.size(); ++position) {
                if (position > 0 && position < text.size() && text[position].isLowSurrogate() &&
                    text[position - 1].isHighSurrogate())
                    continue;
                if (!mayStart(position))
                    continue;
                if (auto found = at(position))
                    return found;
            }
            return std::nullopt;
        }

    private:
        struct State;
        std::unique_ptr<State> state;
        const QString& text;
    };

    // matches() and replaced(), trying only the positions `mayStart` allows (see Scanner).
    template <class MayStart>
    std::vector<Match> matchesWhere(const QString& text, MayStart mayStart) const {
        std::vector<Match> found;
        if (!isValid())
            return found;
        Scanner scanner(*this, text);
        qsizetype from = 0;
        while (from <= text.size()) {
            auto match = scanner.next(from, mayStart);
            if (!match)
                break;
            from = match->end > match->start ? match->end : match->end + 1;
            found.push_back(std::move(*match));
        }
        return found;
    }
    template <class MayStart>
    QString replacedWhere(const QString& text, QStringView replacementTemplate,
                          MayStart mayStart) const {
        const auto found = matchesWhere(text, mayStart);
        if (found.empty())
            return text;
        QString result;
        result.reserve(text.size());
        qsizetype copied = 0;
        for (const auto& match : found) {
            result += QStringView(text).mid(copied, match.start - copied);
            appendReplacement(result, match, replacementTemplate);
            copied = match.end;
        }
        result += QStringView(text).mid(copied);
        return result;
    }

private:
    // The template with "$n" replaced by group n (one digit) and "\c" by c.
    static void appendReplacement(QString& result, const Match& match,
                                  QStringView replacementTemplate);

    struct Compiled;
    std::shared_ptr<const Compiled> compiled;
};

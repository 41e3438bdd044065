#pragma once

#include "Platform/Accessibility.h"
#include "Text/VocabEntry.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

// Small Accessibility readers; every failure reads as nothing.
namespace AccessibilityRead {
std::optional<Platform::AccessibilityElementRef>
element(const Platform::AccessibilityElementRef& of, const QString& attribute);
std::optional<QString> string(const Platform::AccessibilityElementRef& of,
                              const QString& attribute);
QList<Platform::AccessibilityElementRef> children(const Platform::AccessibilityElementRef& of);
std::optional<Platform::AccessibilityRange>
selectedRange(const Platform::AccessibilityElementRef& of);
} // namespace AccessibilityRead

// Watches the field a dictation was pasted into and, when the user fixes a misheard word by
// hand and pauses, learns the fix as a vocabulary entry (written: what was typed; spoken: what
// was heard). Main thread only; at most one watch runs.
class CorrectionWatcher {
public:
    struct Verdict {
        enum class Kind { learn, ignore, keepWatching };
        Kind kind = Kind::ignore;
        std::optional<VocabEntry> entry; // with learn only

        static Verdict learn(VocabEntry entry) { return {Kind::learn, std::move(entry)}; }
        static Verdict ignore() { return {Kind::ignore, std::nullopt}; }
        static Verdict keepWatching() { return {Kind::keepWatching, std::nullopt}; }
        bool operator==(const Verdict&) const = default;
    };

    // Seconds between the paste and the first read, and between reads; the most reads.
    static constexpr double firstReadDelay = 0.6;
    static constexpr double readInterval = 2.0;
    static constexpr int maxReads = 30;
    static constexpr float messagingTimeout = 0.2f;

    CorrectionWatcher();
    ~CorrectionWatcher();
    CorrectionWatcher(const CorrectionWatcher&) = delete;
    CorrectionWatcher& operator=(const CorrectionWatcher&) = delete;

    std::function<void(const VocabEntry&)> onLearn;

    // Stops any earlier watch and, when the text holds a word and the application can be
    // read, watches its focused field for a fix of `inserted`.
    void watch(const QString& inserted, std::optional<pid_t> pid,
               std::vector<VocabEntry> vocabulary);
    void stop();
    // A watch was started and not stopped since; it may have ended by itself.
    bool watching() const { return current != nullptr; }

    // What a change of the field from `original` to `now` teaches, the delivered text being
    // `inserted` (UTF-16 range) of the original.
    static Verdict judge(const QString& original, const QString& now,
                         Platform::AccessibilityRange inserted,
                         const std::vector<VocabEntry>& vocabulary);

    // Where `inserted` sits in `text`: just before the caret when it is there, else its last
    // occurrence.
    static std::optional<Platform::AccessibilityRange>
    locate(const QString& inserted, const QString& text, std::optional<long> caret);
    // `range` of `text` widened to whole words, trimmed of blanks and punctuation.
    static QString wholeWords(const QString& text, Platform::AccessibilityRange range);
    // The pieces of a phrase trimmed of symbols and joined by single spaces.
    static QString bare(const QString& phrase);
    // 1 - edit distance / longer length, over the lower-cased letters of both texts.
    static double letterSimilarity(const QString& a, const QString& b);

    // One watch of a field, between its reads.
    struct Watch;

private:
    // The watcher alone holds its watch: stopped, it lets go of the field at once.
    std::shared_ptr<Watch> current;
};

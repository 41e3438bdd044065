#pragma once

#include "Dictation/AppContext.h"
#include "Platform/KeyEvents.h"
#include "Text/InsertionContext.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// What Tavrin itself last put into a window, and what the user has typed there since, told by
// the keys: where the text before the caret cannot be read, or the read misses what the keys
// typed (a read of another object, or of the field before the keys reached it), a dictation into
// that window is fitted to it. Main thread only.
class LastDelivery final {
public:
    LastDelivery() = default;
    ~LastDelivery();
    LastDelivery(const LastDelivery&) = delete;
    LastDelivery& operator=(const LastDelivery&) = delete;

    // Whether a key is one Tavrin takes for itself (the talk key), which reaches no field.
    std::function<bool(const Platform::KeyEvent&)> isOwnKey;

    // `text` was pasted into the window of `target`, after what was there.
    void landed(const DictationTarget& target, const QString& text);
    // Nothing of Tavrin's is known to stand before the caret any more.
    void forget();
    // What a dictation into `target` is fitted to where its field cannot be read: Tavrin's own
    // text and the characters the user typed after it; after other keys, a space; after their
    // Return, or in another window, nothing.
    InsertionContext standIn(const DictationTarget& target) const;
    // What a dictation into `target` is fitted to, given what was `read` before its caret: the
    // read, unless it could not be made, or the user typed characters there since Tavrin's text
    // and the read does not end with them; then the stand-in.
    InsertionContext fitted(const DictationTarget& target, const InsertionContext& read) const;

private:
    // Since Tavrin's text: characters alone (and Backspace), so that what stands before the
    // caret is known; other keys; a line break.
    enum class Since { characters, typing, lineBreak };

    void heard(const Platform::KeyEvent& event);
    void typedCharacters(const Platform::KeyEvent& event);
    bool listening();

    std::optional<pid_t> pid;
    std::optional<std::uint64_t> window;
    // The end of what was put there, a context's worth, then what the keys typed after it.
    QString tail;
    QString typed;
    Since since = Since::characters;
    std::optional<Platform::KeyEvents::TapId> tap;
};

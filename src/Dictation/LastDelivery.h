#pragma once

#include "Dictation/AppContext.h"
#include "Platform/KeyEvents.h"
#include "Text/InsertionContext.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// What Tavrin itself last put into a window, and whether the user has typed there since, told by
// the keys: where the text before the caret cannot be read, a dictation into that window is
// fitted to it. Main thread only.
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
    // text when the user has not typed there since; after their typing, a space; after their
    // Return, or in another window, nothing.
    InsertionContext standIn(const DictationTarget& target) const;

private:
    enum class Since { nothing, typing, lineBreak };

    void heard(const Platform::KeyEvent& event);
    bool listening();

    std::optional<pid_t> pid;
    std::optional<std::uint64_t> window;
    // The end of what was put there, a context's worth.
    QString tail;
    Since since = Since::nothing;
    std::optional<Platform::KeyEvents::TapId> tap;
};

#pragma once

#include "Platform/Accessibility.h"

#include <QString>
#include <optional>
#include <sys/types.h>

// The object with the keyboard focus, as the accessibility service tells it: what kind of object
// it is, how much text it holds and where its caret stands, so that a paste is made the way it
// pastes (a terminal pane inside an editor is a terminal) and a paste it did not take is told from
// one it did. Reads its count and the text near its caret only. Any thread.
struct FocusedField {
    Platform::AccessibilityElementRef element;
    std::optional<pid_t> owner;
    QString role;
    // How many characters it holds, where it holds text that can be counted; a terminal's count
    // is of its screen, which a paste may leave as it was (a program that reads without echoing),
    // and is not counted.
    std::optional<long> characters;
    // Where its caret or selection stands in its text. A rich editor's document holds its text in
    // objects of its own, one object character for each paragraph, and its count does not move as
    // a paragraph grows: the caret, followed into the paragraph it is in, moves with what a paste
    // puts there. Not read of a terminal either.
    std::optional<Platform::AccessibilityRange> selection;
    // A field of one line that completes what is typed in it (a browser's address bar).
    bool completesTyping = false;

    // How long each message of a read waits for the application: an object that cannot answer
    // quickly holds up no paste.
    static constexpr float quickTimeout = 0.1f;

    // The focused object now, each message waiting at most `timeout`; nothing when none is told.
    static std::optional<FocusedField> read(Platform::Accessibility& accessibility,
                                            float timeout = quickTimeout);
    // Reads this object again, as quickly.
    FocusedField again() const;

    // A terminal, wherever it sits.
    bool terminal() const;
    // Whether its text changed since `before` was read of the same object: its count or its caret
    // moved. Nothing when neither can be told.
    std::optional<bool> changedSince(const FocusedField& before) const;
};

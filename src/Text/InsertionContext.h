#pragma once

#include <QString>
#include <optional>

// What precedes the caret in the target field. The unread context is (none, false, empty).
struct InsertionContext {
    // The one user-perceived character just before the caret; none at the start of the field
    // or when nothing could be read.
    std::optional<QString> previousCharacter;
    // Whether the field and the caret position could be read, even with nothing before it.
    bool known = false;
    // A short run of text ending at the caret (at most 8 UTF-16 units or characters).
    QString recent;
    // The field could not be read, and the user has typed there since Tavrin's own text: the
    // dictation starts after a space.
    bool followsUnreadText = false;

    // The context of a caret just after `text`: its last character, and its last eight.
    static InsertionContext after(const QString& text);

    bool operator==(const InsertionContext&) const = default;
};

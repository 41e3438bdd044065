#pragma once

#include "Dictation/AppContext.h"
#include "Platform/Accessibility.h"
#include "Platform/KeyEvents.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/Workspace.h"
#include "Text/InsertionContext.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What stands before the caret of a window as Tavrin and the keys tell it: Tavrin's own last
// text there, and what the user typed since, or since the window came to the front. Where the
// text before the caret cannot be read, or the read misses what the keys typed (a read of another
// object, or of the field before the keys reached it), a dictation into that window is fitted to
// it. Main thread only.
class LastDelivery final {
public:
    // What the keys and the window in front are learned from.
    struct Services {
        Platform::KeyEvents& keys;
        Platform::Accessibility& accessibility;
        Platform::Workspace& workspace;
        Platform::KeyboardLayout& layout;
    };

    explicit LastDelivery(Services services);
    ~LastDelivery();
    LastDelivery(const LastDelivery&) = delete;
    LastDelivery& operator=(const LastDelivery&) = delete;

    // Whether a key is one Tavrin takes for itself (the talk key), which reaches no field.
    std::function<bool(const Platform::KeyEvent&)> isOwnKey;

    // A paste into the window of `target` goes out now: the keys typed there from now on follow
    // its text once it has landed, however long that takes to be known. Answers the paste's mark.
    std::uint64_t pasting(const DictationTarget& target);
    // `text` was pasted into the window of `target`, after what was there; `paste` is the mark
    // `pasting` gave it.
    void landed(const DictationTarget& target, const QString& text,
                std::optional<std::uint64_t> paste = std::nullopt);
    // Nothing of Tavrin's is known to stand before the caret any more, nor what the keys typed.
    void forget();
    // What a dictation into `target` is fitted to where its field cannot be read: the text known
    // to stand there (Tavrin's own, or nothing at a line's start after a Return) and the
    // characters typed after it; the characters typed after the caret last moved to where the
    // keys do not tell; after other keys that moved it from text, a space; else nothing.
    InsertionContext standIn(const DictationTarget& target) const;
    // What a dictation into `target` is fitted to, given what was `read` before its caret: the
    // read, unless it could not be made, or the user typed characters there that it does not end
    // with; then the stand-in. Where nothing can be read the keys are the only witness, and what
    // they typed counts as text: words glued to a typed command would change what it does, while
    // a blank before the words of an empty field is only seen.
    InsertionContext fitted(const DictationTarget& target, const InsertionContext& read) const;
    // Whether `read`, made, does not end with the characters the keys typed in `target`'s window
    // where nothing is known to stand before them but a line's start: it was made before they
    // reached the field, or they reached it as no text (an editor's key for its insert mode,
    // what an input method still composes). A read made once they have surely reached the field
    // tells which (`readAgain`).
    bool missesTyped(const DictationTarget& target, const InsertionContext& read) const;
    // What a dictation into `target` is fitted to, given a `read` made once the keys typed there
    // had reached the field: where it still misses what they typed, they were no text, which the
    // field's own text outweighs, and they are forgotten; otherwise as `fitted`.
    InsertionContext readAgain(const DictationTarget& target, const InsertionContext& read);

private:
    Services services;
    // One window, from Tavrin's text or from when the keys first reached it.
    struct Field {
        std::uint64_t window = 0;
        // The process Tavrin's text went to; none for a window only the keys have told of.
        std::optional<pid_t> pid;
        // What stands before the typed characters, a context's worth: Tavrin's text, or nothing
        // at a line's start; none where the keys moved the caret in a way they do not tell.
        std::optional<QString> before;
        // The characters typed after it.
        QString typed;
        // The caret was moved away from text that stood before it.
        bool movedFromText = false;
    };

    // The window's field as a paste went out, and the keys typed there since.
    struct Paste {
        std::uint64_t mark = 0;
        std::uint64_t window = 0;
        std::optional<Field> field;
        std::vector<Platform::KeyEvent> since;
        // More keys came than are kept: what they did is not known.
        bool overflowed = false;
    };

    void heard(const Platform::KeyEvent& event);
    void typed(Field& field, const Platform::KeyEvent& event) const;
    void typedCharacters(Field& field, const Platform::KeyEvent& event) const;
    static void moved(Field& field);
    const Field* fieldOf(const DictationTarget& target) const;
    Field* fieldOf(const DictationTarget& target);
    bool listening();

    // Where Tavrin's text went last, and the window the keys typed into last when another.
    std::optional<Field> delivered;
    std::optional<Field> front;
    // The latest paste not yet known to have landed.
    std::optional<Paste> paste;
    std::uint64_t pastes = 0;
    std::optional<Platform::KeyEvents::TapId> tap;
};

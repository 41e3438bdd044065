#pragma once

#include "Dictation/PasteMenu.h"
#include "Platform/KeyEvents.h"

#include <QString>
#include <optional>

// How a paste reaches the field with the keys. Keys go where the focus is, while a window's Paste
// item acts on the view its application chooses (a word processor's Paste fills the document
// while the keys are in its find bar): the keys the application shows for Paste are posted, and
// its Paste item is pressed only where it shows none this program presses and no other way is
// known. A terminal, wherever it sits, pastes with keys: those its own Paste item shows, or else
// those of its kind.
struct PasteWay {
    enum class Kind { keys, menuItem, none };
    Kind kind;
    // The keys to post.
    std::optional<Platform::PasteShortcut> keys;
    // Why, as the log says it.
    QString reason;

    // What has the keys: a field of an application that is no terminal, a terminal application
    // (whatever object of it has them), or a terminal pane inside an application of another
    // kind, whose Paste item is its application's, not the pane's, seen with them at the paste or,
    // where that could not be read, beside the recording.
    enum class Holder { field, terminal, terminalPane, terminalPaneSeenBefore };

    // `kindKeys`: how the holder pastes by its kind; `search`: the application's Paste item as its
    // menus show it, or why there is none.
    static PasteWay choose(Platform::PasteShortcut kindKeys, Holder holder,
                           const PasteMenu::Search& search);
};

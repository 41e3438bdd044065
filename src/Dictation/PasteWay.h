#pragma once

#include "Dictation/PasteMenu.h"
#include "Platform/KeyEvents.h"

#include <QString>
#include <optional>

// How a paste reaches the field with the keys. Keys go where the focus is, while a window's Paste
// item acts on the view its application chooses (a word processor's Paste fills the document
// while the keys are in its find bar): the keys the application shows for Paste are posted, and
// its Paste item is pressed only where it shows none this program presses and no other way is
// known. A terminal, wherever it sits, pastes with its own keys.
struct PasteWay {
    enum class Kind { keys, menuItem, none };
    Kind kind;
    // The keys to post.
    std::optional<Platform::PasteShortcut> keys;
    // Why, as the log says it.
    QString reason;

    // `kindKeys`: how an application of the target's kind pastes; `terminal`: the object with
    // the keys is a terminal; `search`: the application's Paste item as its menus show it, or why
    // there is none.
    static PasteWay choose(Platform::PasteShortcut kindKeys, bool terminal,
                           const PasteMenu::Search& search);
};

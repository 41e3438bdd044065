#include "Dictation/PasteWay.h"

#include <gtest/gtest.h>

namespace {

using Platform::PasteShortcut;
using Kind = PasteWay::Kind;
using Holder = PasteWay::Holder;

PasteMenu::Search found(std::optional<PasteShortcut> keys, std::optional<bool> enabled) {
    return {
        PasteMenu::Item{nullptr, keys, enabled,
                        enabled ? QString() : QStringLiteral("couldn't read whether Paste is on")},
        {},
        false};
}

// Keys go where the focus is, a Paste item acts where its application chooses: the keys the
// application shows are posted, the item pressed only where it shows none, and nothing sent on a
// guess where it can be neither. A terminal pastes with keys wherever it sits: those its own
// Paste item shows, else those of its kind; a pane's application's item is not the pane's.
TEST(PasteWay, TheKeysTheApplicationShowsGoBeforeItsPasteItem) {
    struct Case {
        const char* name;
        PasteShortcut kindKeys;
        Holder holder;
        PasteMenu::Search search;
        Kind kind;
        std::optional<PasteShortcut> keys;
        QString reason;
    };
    const Case cases[] = {
        {"its Paste shows Ctrl+V", PasteShortcut::standard, Holder::field,
         found(PasteShortcut::standard, true), Kind::keys, PasteShortcut::standard,
         "its Paste shows Ctrl+V"},
        {"its Paste shows Ctrl+V, greyed out: the keys still go where the focus is",
         PasteShortcut::standard, Holder::field, found(PasteShortcut::standard, false), Kind::keys,
         PasteShortcut::standard, "its Paste shows Ctrl+V"},
        {"its Paste shows Ctrl+Shift+V", PasteShortcut::standard, Holder::field,
         found(PasteShortcut::terminal, true), Kind::keys, PasteShortcut::terminal,
         "its Paste shows Ctrl+Shift+V"},
        {"its Paste shows no keys", PasteShortcut::standard, Holder::field,
         found(std::nullopt, true), Kind::menuItem, std::nullopt, "its Paste shows no keys"},
        {"no keys, greyed out", PasteShortcut::standard, Holder::field, found(std::nullopt, false),
         Kind::none, std::nullopt, "Paste is greyed out"},
        {"no keys, state unreadable", PasteShortcut::standard, Holder::field,
         found(std::nullopt, std::nullopt), Kind::none, std::nullopt,
         "couldn't read whether Paste is on"},
        {"no Paste item",
         PasteShortcut::standard,
         Holder::field,
         {std::nullopt, "no app menus, 2 ms", false},
         Kind::keys,
         PasteShortcut::standard,
         "no app menus, 2 ms"},
        {"a terminal pane inside an editor whose Paste shows Ctrl+V", PasteShortcut::terminal,
         Holder::terminalPane, found(PasteShortcut::standard, true), Kind::keys,
         PasteShortcut::terminal, "a terminal"},
        {"a terminal whose Paste shows Ctrl+Shift+V", PasteShortcut::primarySelection,
         Holder::terminal, found(PasteShortcut::terminal, true), Kind::keys,
         PasteShortcut::terminal, "its Paste shows Ctrl+Shift+V"},
        {"a terminal whose Paste shows no keys", PasteShortcut::primarySelection, Holder::terminal,
         found(std::nullopt, true), Kind::keys, PasteShortcut::primarySelection, "a terminal"},
        {"a terminal off the bus",
         PasteShortcut::primarySelection,
         Holder::terminal,
         {std::nullopt, "no app menus, 1 ms", false},
         Kind::keys,
         PasteShortcut::primarySelection,
         "a terminal, no app menus, 1 ms"},
    };
    for (const Case& row : cases) {
        const PasteWay way = PasteWay::choose(row.kindKeys, row.holder, row.search);
        EXPECT_EQ(way.kind, row.kind) << row.name;
        EXPECT_EQ(way.keys, row.keys) << row.name;
        EXPECT_EQ(way.reason, row.reason) << row.name;
    }
}

} // namespace

#include "Dictation/PasteWay.h"

using Platform::PasteShortcut;

PasteWay PasteWay::choose(PasteShortcut kindKeys, bool terminal, const PasteMenu::Search& search) {
    if (terminal)
        return {Kind::keys, kindKeys, QStringLiteral("a terminal")};
    if (!search.item)
        return {Kind::keys, kindKeys, search.reason};
    const PasteMenu::Item& item = *search.item;
    if (item.keys)
        return {Kind::keys, item.keys,
                *item.keys == PasteShortcut::terminal
                    ? QStringLiteral("its Paste shows Ctrl+Shift+V")
                    : QStringLiteral("its Paste shows Ctrl+V")};
    // Keys sent on a guess can do harm (Ctrl+V scrolls Emacs): an item that shows none, and
    // cannot be pressed, leaves the way unknown.
    if (!item.enabled)
        return {Kind::none, std::nullopt, item.unreadable};
    if (!*item.enabled)
        return {Kind::none, std::nullopt, QStringLiteral("Paste is greyed out")};
    return {Kind::menuItem, std::nullopt, QStringLiteral("its Paste shows no keys")};
}

#include "Dictation/PasteWay.h"

using Platform::PasteShortcut;

namespace {

QString shown(PasteShortcut keys) {
    return keys == PasteShortcut::terminal ? QStringLiteral("its Paste shows Ctrl+Shift+V")
                                           : QStringLiteral("its Paste shows Ctrl+V");
}

} // namespace

PasteWay PasteWay::choose(PasteShortcut kindKeys, Holder holder, const PasteMenu::Search& search) {
    const QString terminal = QStringLiteral("a terminal");
    if (holder == Holder::terminalPane)
        return {Kind::keys, kindKeys, terminal};
    if (holder == Holder::terminalPaneSeenBefore)
        return {Kind::keys, kindKeys,
                QStringLiteral("a terminal as the user spoke, unread at the paste")};
    if (holder == Holder::terminal) {
        // Its own Paste item names the keys that go through its own checks (a question before it
        // pastes several lines); a terminal that shows none pastes with the keys of its kind.
        if (search.item && search.item->keys)
            return {Kind::keys, search.item->keys, shown(*search.item->keys)};
        return {Kind::keys, kindKeys,
                search.reason.isEmpty() ? terminal : terminal + ", " + search.reason};
    }
    if (!search.item)
        return {Kind::keys, kindKeys, search.reason};
    const PasteMenu::Item& item = *search.item;
    if (item.keys)
        return {Kind::keys, item.keys, shown(*item.keys)};
    // Keys sent on a guess can do harm (Ctrl+V scrolls Emacs): an item that shows none, and
    // cannot be pressed, leaves the way unknown.
    if (!item.enabled)
        return {Kind::none, std::nullopt, item.unreadable};
    if (!*item.enabled)
        return {Kind::none, std::nullopt, QStringLiteral("Paste is greyed out")};
    return {Kind::menuItem, std::nullopt, QStringLiteral("its Paste shows no keys")};
}

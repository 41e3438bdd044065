#include "Dictation/Paster.h"

#include "Dictation/AppContext.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/KeyCodes.h"
#include "Platform/Log.h"
#include "Platform/Workspace.h"
#include "Runtime/DispatchQueue.h"
#include "Runtime/QueueWork.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Task.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <stop_token>
#include <variant>

using namespace Platform;

namespace Paster {

namespace {

int pasteCount = 0;
bool slowLastTime = false;
// The last paste a quit ended: a delivery still under way sends nothing more.
int endedByQuit = 0;
// The paste whose keys went out and whose text the application in front has yet to read.
int readAwaited = 0;
// Deliveries waiting for the application in front to ask for their text; a quit ends their
// waits, which would otherwise stay suspended past the end of the event loop.
int waitsForAsk = 0;
std::stop_source& quitting() {
    static std::stop_source source;
    return source;
}

// The clipboards a paste fills: the general one, and the primary selection for an application
// that pastes from it.
enum class Board { general, primarySelection };

Clipboard& boardOf(Board board) {
    return board == Board::general ? clipboard() : primarySelection();
}

std::vector<Board> boardsFor(PasteShortcut shortcut) {
    if (shortcut == PasteShortcut::primarySelection)
        return {Board::general, Board::primarySelection};
    return {Board::general};
}

// The board the last paste's keys read the text from, and the window they went to: only its
// application's reads of the text hold up the put-back and a trailing key.
Board pastedFrom = Board::general;
std::optional<std::uint64_t> pastedInto;

// A user's clipboard waiting to be put back after a paste, and the change count it waits on:
// the count after this process's own last write there.
struct SavedBoard {
    Board board;
    QList<ClipboardItem> saved;
    long count;
};

// The user's own clipboard, kept until a paste's text has been read or the user copies something
// else; a later paste takes it over, so that what comes back is never an earlier dictation.
struct PendingRestore {
    std::vector<SavedBoard> boards;
    int paste;
    // When the paste went out; until then, when the text went onto the clipboard.
    double pastedAt;
};
std::optional<PendingRestore> pendingRestore;

// A paste whose text the application in front had not read in time: an application that was
// only busy reads it once it answers again.
struct LateRead {
    int paste;
    std::vector<Board> boards;
    // The boards' change counts once the text was there: another write takes the text away.
    std::vector<long> counts;
    std::optional<std::uint64_t> window;
    double pastedAt;
    std::function<void()> then;
};
std::optional<LateRead> lateRead;

void putBack(Clipboard& board, const QList<ClipboardItem>& saved) {
    board.clearContents();
    if (!saved.isEmpty())
        board.writeObjects(saved);
}

bool unchanged(const SavedBoard& saved) {
    return boardOf(saved.board).changeCount() == saved.count;
}

// Someone who copied (or selected) meanwhile keeps theirs.
void putBackUnchanged(const PendingRestore& pending) {
    for (const SavedBoard& saved : pending.boards)
        if (unchanged(saved))
            putBack(boardOf(saved.board), saved.saved);
}

// Applications whose only paste key reads the primary selection, by identity: xterm as it comes,
// and the rxvt family, which pastes as xterm does.
const QSet<QString>& primaryPasters() {
    static const QSet<QString> identities{"xterm",  "XTerm",         "debian-xterm", "uxterm",
                                          "UXTerm", "debian-uxterm", "rxvt-unicode", "URxvt",
                                          "urxvt",  "rxvt",          "Rxvt"};
    return identities;
}

constexpr std::uint64_t commandDown = EventFlag::command | EventFlag::leftCommand;

// The application's own Paste item, found but not pressed, and the paste keys it shows where
// they are keys this program presses; nothing where it shows none or others.
struct PasteItem {
    std::optional<PasteShortcut> keys;
};

struct MenuPaste {
    enum class Kind { pressed, slow, skipped };
    Kind kind = Kind::skipped;
    QString reason;
    // The system named no application with the keyboard, and no error either.
    bool noKeyboardAnswer = false;
    // When the Paste item was pressed.
    double pressedAt = 0;
    // Skipped with the Paste item found: how it says it pastes.
    std::optional<PasteItem> item;

    static MenuPaste skip(QString why) { return {Kind::skipped, std::move(why)}; }
};

// The paste keys a menu item shows, where they are keys this program presses.
std::optional<PasteShortcut> shownKeys(const QString* key, std::optional<long> modifiers) {
    if (!key || key->toUpper() != "V" || !modifiers)
        return std::nullopt;
    if (*modifiers == 0)
        return PasteShortcut::standard;
    if (*modifiers == 1) // Shift beside the Command key
        return PasteShortcut::terminal;
    return std::nullopt;
}

// One walk of the frontmost application's menus, against its deadline. It may run on any
// thread: it asks nothing but the accessibility service.
class MenuSearch {
public:
    // With `pressing` off the Paste item is only looked for: a key follows the paste.
    MenuSearch(pid_t front, bool pressing) : front(front), pressing(pressing) {}
    MenuPaste run();

private:
    // Whether there is time for the next message to `element`; sets its time-out when there is.
    bool timeFor(const AccessibilityElementRef& element, const QString& step);
    AccessibilityValue read(const AccessibilityElementRef& element, const char* attribute);
    std::optional<AccessibilityValue> readItem(const AccessibilityElementRef& element,
                                               const char* attribute);
    QList<AccessibilityElementRef> children(const AccessibilityElementRef& element);
    std::optional<MenuPaste> tryItem(const AccessibilityElementRef& item, int index);
    bool namedPaste(const AccessibilityElementRef& item, const QString& step);
    MenuPaste press(const AccessibilityElementRef& item);
    MenuPaste walk();
    QString why() const;
    QString elapsed() const;

    pid_t front;
    bool pressing;
    double start = Runtime::scheduler().now();
    bool noKeyboardAnswer = false;
    std::optional<int> error;
    std::optional<QString> outOfTime;
};

QString MenuSearch::elapsed() const {
    return QString::number(long(std::floor((Runtime::scheduler().now() - start) * 1000)));
}

QString MenuSearch::why() const {
    if (!error)
        return {};
    if (*error == AccessibilityError::cannotComplete)
        return QStringLiteral(", timed out");
    return QStringLiteral(", error ") + QString::number(*error);
}

bool MenuSearch::timeFor(const AccessibilityElementRef& element, const QString& step) {
    const auto timeout = searchTimeout(start + menuSearchBudget - Runtime::scheduler().now());
    if (!timeout) {
        outOfTime = "out of time at " + step + ", " + elapsed() + " ms";
        return false;
    }
    element->setMessagingTimeout(*timeout);
    return true;
}

AccessibilityValue MenuSearch::read(const AccessibilityElementRef& element, const char* attribute) {
    const AccessibilityResult result = element->copyAttributeValue(QString::fromLatin1(attribute));
    if (result.ok())
        return result.value;
    if (result.error != AccessibilityError::noValue &&
        result.error != AccessibilityError::attributeUnsupported && !error)
        error = result.error;
    return {};
}

// A menu item's shortcut: only a time-out is worth remembering, other failures skip the item.
std::optional<AccessibilityValue> MenuSearch::readItem(const AccessibilityElementRef& element,
                                                       const char* attribute) {
    const AccessibilityResult result = element->copyAttributeValue(QString::fromLatin1(attribute));
    if (result.ok())
        return result.value;
    if (result.error == AccessibilityError::cannotComplete && !error)
        error = result.error;
    return std::nullopt;
}

QList<AccessibilityElementRef> MenuSearch::children(const AccessibilityElementRef& element) {
    QList<AccessibilityElementRef> elements;
    const AccessibilityValue value = read(element, AccessibilityAttribute::children);
    if (const auto* list = std::get_if<QList<AccessibilityElementRef>>(&value))
        for (const auto& child : *list)
            if (child)
                elements.append(child);
    return elements;
}

// An item named Paste is the application's Paste whatever keys it shows (Emacs shows C-y, a
// terminal Ctrl+Shift+V); one that shows Ctrl+V is, whatever its name in the user's language.
std::optional<MenuPaste> MenuSearch::tryItem(const AccessibilityElementRef& item, int index) {
    const QString step = "menu " + QString::number(index);
    if (!timeFor(item, step))
        return std::nullopt;
    const auto key = readItem(item, AccessibilityAttribute::menuItemCmdChar);
    const auto* text = key ? std::get_if<QString>(&*key) : nullptr;
    std::optional<long> modifiers;
    if (text && text->toUpper() == "V") {
        if (!timeFor(item, "the Paste item"))
            return std::nullopt;
        const auto read = readItem(item, AccessibilityAttribute::menuItemCmdModifiers);
        const auto* number = read ? std::get_if<double>(&*read) : nullptr;
        if (number && *number == std::trunc(*number))
            modifiers = long(*number);
    }
    if (!isPasteShortcut(text ? std::optional(*text) : std::nullopt, modifiers) &&
        !namedPaste(item, step))
        return std::nullopt;
    const PasteItem found{shownKeys(text, modifiers)};
    if (!pressing) {
        MenuPaste looked = MenuPaste::skip(QStringLiteral("a key follows"));
        looked.item = found;
        return looked;
    }
    if (!timeFor(item, "the Paste item"))
        return std::nullopt;
    MenuPaste outcome = press(item);
    if (outcome.kind == MenuPaste::Kind::skipped)
        outcome.item = found;
    return outcome;
}

bool MenuSearch::namedPaste(const AccessibilityElementRef& item, const QString& step) {
    if (!timeFor(item, step))
        return false;
    const auto title = readItem(item, AccessibilityAttribute::title);
    const auto* name = title ? std::get_if<QString>(&*title) : nullptr;
    return name && name->trimmed().compare(QLatin1String("Paste"), Qt::CaseInsensitive) == 0;
}

MenuPaste MenuSearch::press(const AccessibilityElementRef& item) {
    const AccessibilityResult enabled = item->copyAttributeValue(AccessibilityAttribute::enabled);
    if (!enabled.ok() && enabled.error != AccessibilityError::noValue &&
        enabled.error != AccessibilityError::attributeUnsupported) {
        if (!error)
            error = enabled.error;
        return MenuPaste::skip("couldn't read whether Paste is on" + why());
    }
    const auto on = enabled.as<bool>();
    if (!enabled.ok() || !on)
        return MenuPaste::skip("couldn't read whether Paste is on");
    if (!*on)
        return MenuPaste::skip("Paste is greyed out");
    item->setMessagingTimeout(float(messageTimeout));
    const double pressedAt = Runtime::scheduler().now();
    const int pressed = item->performAction(AccessibilityAttribute::press);
    if (pressed == AccessibilityError::success)
        return MenuPaste{MenuPaste::Kind::pressed, {}, false, pressedAt};
    if (pressed == AccessibilityError::cannotComplete)
        return MenuPaste{MenuPaste::Kind::slow, {}, false, pressedAt};
    return MenuPaste::skip("press failed (" + QString::number(pressed) + ")");
}

// Menu 3 first (Edit, after the system menu, the application's menu and File), then the rest
// in order; never the system menu.
std::vector<int> menuOrder(int count) {
    if (count < 4) {
        std::vector<int> order;
        for (int index = 1; index <= 2 && index < count; ++index)
            order.push_back(index);
        return order;
    }
    std::vector<int> order{3};
    for (int index = 1; index < count; ++index)
        if (index != 3)
            order.push_back(index);
    return order;
}

MenuPaste MenuSearch::run() {
    MenuPaste outcome = walk();
    outcome.noKeyboardAnswer = noKeyboardAnswer;
    return outcome;
}

MenuPaste MenuSearch::walk() {
    const AccessibilityElementRef wide = accessibility().systemWide();
    if (!timeFor(wide, "start"))
        return MenuPaste::skip(*outOfTime);
    const AccessibilityValue answer = read(wide, AccessibilityAttribute::focusedApplication);
    const auto* focused = std::get_if<AccessibilityElementRef>(&answer);
    wide->setMessagingTimeout(0);
    if (focused && *focused) {
        noKeyboardAnswer = false;
        pid_t owner = 0;
        if ((*focused)->getPid(owner) != AccessibilityError::success)
            return MenuPaste::skip("couldn't tell which app has the keyboard");
        if (owner != front)
            return MenuPaste::skip("another app's window has the keyboard");
    } else if (error) {
        return MenuPaste::skip("couldn't read which app has the keyboard" + why() + ", " +
                               elapsed() + " ms");
    } else {
        noKeyboardAnswer = true;
    }

    const AccessibilityElementRef app = accessibility().application(front);
    if (!timeFor(app, "the app"))
        return MenuPaste::skip(*outOfTime);
    const AccessibilityValue barValue = read(app, AccessibilityAttribute::menuBar);
    const auto* bar = std::get_if<AccessibilityElementRef>(&barValue);
    if (!bar || !*bar)
        return MenuPaste::skip(error ? "couldn't read the app's menus" + why() + ", " + elapsed() +
                                           " ms"
                                     : "no app menus, " + elapsed() + " ms");
    if (!timeFor(*bar, "the app's menus"))
        return MenuPaste::skip(*outOfTime);
    const QList<AccessibilityElementRef> menus = children(*bar);
    for (const int index : menuOrder(int(menus.size()))) {
        const QString step = "menu " + QString::number(index);
        if (!timeFor(menus[index], step))
            return MenuPaste::skip(*outOfTime);
        for (const AccessibilityElementRef& menu : children(menus[index])) {
            if (!timeFor(menu, step))
                return MenuPaste::skip(*outOfTime);
            for (const AccessibilityElementRef& item : children(menu)) {
                if (auto found = tryItem(item, index))
                    return *found;
                if (outOfTime)
                    return MenuPaste::skip(*outOfTime);
            }
        }
    }
    const QString count = QString::number(menus.size());
    if (error)
        return MenuPaste::skip("no Paste item found, some menus couldn't be read" + why() + ", " +
                               count + " menus, " + elapsed() + " ms");
    return MenuPaste::skip("no Paste item, " + count + " menus, " + elapsed() + " ms");
}

QList<ClipboardItem> snapshot(Clipboard& board) {
    QList<ClipboardItem> copies;
    for (const ClipboardItem& item : board.clipboardItems()) {
        ClipboardItem copy;
        for (const QString& type : item.types())
            if (const auto data = item.dataForType(type))
                copy.setData(type, *data);
        copies.append(copy);
    }
    return copies;
}

bool postCommandV(PasteShortcut shortcut) {
    auto& keys = keyEvents();
    const auto source = keys.createSource(EventSourceState::privateState);
    const auto events = commandVEvents(source ? &*source : nullptr);
    if (events.size() != 4)
        return false;
    keys.setPasteShortcut(shortcut);
    for (const auto& event : events)
        if (!keys.post(event))
            return false;
    return true;
}

bool readSettled() {
    const auto lastRead = boardOf(pastedFrom).lastReadSinceWrite(pastedInto);
    return lastRead && Runtime::scheduler().now() - *lastRead >= pasteReadSettle;
}

// Waits, from `from` seconds after the paste and at most until `limit`, until the reads of the
// pasted text have settled.
Task<void> untilRead(double from, double limit) {
    const long looks = std::lround((limit - from) / pasteReadPoll);
    for (long look = 0; look < looks && !readSettled(); ++look)
        co_await sleepFor(pasteReadPoll);
}

Task<void> restoreLater(int paste, double pastedAt) {
    const double since = Runtime::scheduler().now() - pastedAt;
    if (since < restoreDelay)
        co_await sleepFor(restoreDelay - since);
    // Put back before the application in front has asked, the user's own clipboard would be
    // pasted in place of the text.
    co_await untilRead(std::max(since, restoreDelay), restoreReadLimit);
    // A quit put the clipboard back already.
    if (!pendingRestore || pendingRestore->paste != paste)
        co_return;
    putBackUnchanged(*std::exchange(pendingRestore, std::nullopt));
}

// Writes the text over whatever is there; a user's copy still waiting to come back stays
// waiting, as this process's own write is no copy of the user's.
void fill(const QString& text, const std::vector<Board>& boards) {
    for (const Board board : boards) {
        auto& filled = boardOf(board);
        SavedBoard* waiting = nullptr;
        if (pendingRestore)
            for (SavedBoard& saved : pendingRestore->boards)
                if (saved.board == board && unchanged(saved))
                    waiting = &saved;
        filled.clearContents();
        filled.setString(text, ClipboardType::string);
        filled.setString(QString(), ClipboardType::transient);
        if (waiting)
            waiting->count = filled.changeCount();
    }
}

// What to give back after a paste into `boards`: the user's copy a paste before this one still
// keeps, and for a board it does not keep, what the board holds now.
std::vector<SavedBoard> usersCopy(const std::vector<Board>& boards) {
    std::vector<SavedBoard> saved;
    if (pendingRestore)
        std::copy_if(pendingRestore->boards.begin(), pendingRestore->boards.end(),
                     std::back_inserter(saved), unchanged);
    for (const Board board : boards)
        if (std::none_of(saved.begin(), saved.end(),
                         [board](const SavedBoard& kept) { return kept.board == board; }))
            saved.push_back({board, snapshot(boardOf(board)), boardOf(board).changeCount()});
    return saved;
}

Task<void> pressLater(TextProcessor::TrailingKey key, bool afterPaste,
                      std::optional<DictationTarget> target) {
    if (afterPaste) {
        try {
            co_await sleepFor(trailingKeyDelay);
            co_await untilRead(trailingKeyDelay, pasteReadLimit);
        } catch (const CancellationError&) {
        }
    }
    // A Return meant for the dictated line would run whatever the window now in front holds.
    if (target && !AppContext::stillInFront(*target)) {
        logKeySkipped(key);
        co_return;
    }
    auto& keys = keyEvents();
    const auto source = keys.createSource(EventSourceState::combinedSession);
    const std::uint16_t code =
        key == TextProcessor::TrailingKey::tab ? KeyCode::tab : KeyCode::returnKey;
    for (const bool down : {true, false})
        if (auto event = keys.createKeyboardEvent(source ? &*source : nullptr, code, down)) {
            event->flags = 0;
            keys.post(*event);
        }
}

QString describe(const MenuPaste& outcome, bool posted) {
    const QString noAnswer = QStringLiteral("the app in front gave no keyboard answer");
    switch (outcome.kind) {
    case MenuPaste::Kind::pressed:
        return outcome.noKeyboardAnswer ? "menu, " + noAnswer : QStringLiteral("menu");
    case MenuPaste::Kind::slow:
        return QStringLiteral("menu, slow");
    case MenuPaste::Kind::skipped:
        break;
    }
    if (!posted)
        return {};
    return "keys: " + outcome.reason + (outcome.noKeyboardAnswer ? ", " + noAnswer : QString());
}

bool isThisProcess(const std::optional<RunningApplication>& app) {
    return app && app->processIdentifier == pid_t(QCoreApplication::applicationPid());
}

Task<MenuPaste> searchMenus(std::optional<RunningApplication> front, bool pressing) {
    if (!front)
        co_return MenuPaste::skip("no app in front");
    if (isThisProcess(front))
        co_return MenuPaste::skip("Tavrin is in front");
    // The walk waits on other applications: it runs beside the main thread, which meanwhile
    // answers the application in front when it asks for the clipboard.
    const auto queue = Runtime::makeSerialQueue(QStringLiteral("tavrin.pastemenus"));
    MenuPaste found =
        co_await onQueue<MenuPaste>(*queue, [pid = front->processIdentifier, pressing] {
            return MenuSearch(pid, pressing).run();
        });
    co_return found;
}

bool asked(const std::vector<Board>& boards, std::optional<std::uint64_t> window, double since,
           ClipboardAsk ask) {
    return std::any_of(boards.begin(), boards.end(),
                       [&](Board board) { return boardOf(board).askedSince(since, window, ask); });
}

// Waits until the application that owns `window` has asked for the text at or after `since`, at
// most until `until`; whether it asked.
Task<bool> untilAsked(std::vector<Board> boards, std::optional<std::uint64_t> window, double since,
                      double until, ClipboardAsk ask) {
    ++waitsForAsk;
    const std::stop_token quit = quitting().get_token();
    try {
        while (!asked(boards, window, since, ask) && Runtime::scheduler().now() < until)
            co_await sleepFor(std::min(askPoll, until - Runtime::scheduler().now()), quit);
        // A request that arrived while this process was busy is seen once the loop turns again.
        if (!asked(boards, window, since, ask))
            co_await sleepFor(0, quit);
    } catch (const CancellationError&) {
        // The quit serves the application's read itself.
    }
    --waitsForAsk;
    co_return asked(boards, window, since, ask);
}

PasteShortcut shortcutFor(const std::optional<RunningApplication>& front) {
    if (!front)
        return PasteShortcut::standard;
    if (front->bundleIdentifier && primaryPasters().contains(*front->bundleIdentifier))
        return PasteShortcut::primarySelection;
    // Terminals paste with their own shortcut, whatever the window shows or the user chose for
    // it.
    const AppCategory kind =
        AppContext::category(front->bundleIdentifier, std::nullopt, std::nullopt, {},
                             AppContext::desktopCategories(*front));
    return kind == AppCategory::terminal ? PasteShortcut::terminal : PasteShortcut::standard;
}

// Whether the text starts with the one blank that joins it to the text before the caret.
bool startsWithJoiningBlank(const QString& text) {
    return text.size() > 1 && text[0] == u' ' && !text[1].isSpace();
}

// Types a blank, as this program's own key; whether it went out.
bool postBlank() {
    auto& keys = keyEvents();
    const auto source = keys.createSource(EventSourceState::privateState);
    std::vector<KeyEvent> blank;
    for (const bool down : {true, false})
        if (auto event =
                keys.createKeyboardEvent(source ? &*source : nullptr, KeyCode::space, down)) {
            event->flags = 0;
            event->sourceUserData = ownEventTag;
            blank.push_back(*event);
        }
    return blank.size() == 2 && keys.post(blank[0]) && keys.post(blank[1]);
}

bool ownPendingRestore(int paste) {
    return pendingRestore && pendingRestore->paste == paste;
}

std::vector<long> countsOf(const std::vector<Board>& boards) {
    std::vector<long> counts;
    for (const Board board : boards)
        counts.push_back(boardOf(board).changeCount());
    return counts;
}

// Whether the text of the paste being watched can still be read: nothing has been written over it
// and no quit has ended it.
bool stillReadable(const LateRead& watched) {
    return endedByQuit < watched.paste && countsOf(watched.boards) == watched.counts;
}

// Looks again, now and then, whether the application pasted into has read a text it had not
// read in time: it pasted late, and the user's copy comes back after it as after any paste.
void lookForLateRead(int paste) {
    Runtime::scheduler().after(latePoll, [paste] {
        if (!lateRead || lateRead->paste != paste)
            return;
        if (!stillReadable(*lateRead)) {
            lateRead.reset();
            return;
        }
        if (!asked(lateRead->boards, lateRead->window, lateRead->pastedAt, ClipboardAsk::data)) {
            lookForLateRead(paste);
            return;
        }
        const LateRead landed = *std::exchange(lateRead, std::nullopt);
        const double now = Runtime::scheduler().now();
        Log::info("paste #" + QString::number(paste) +
                  " landed late: the app it went to read the text " +
                  QString::number(now - landed.pastedAt, 'f', 1) + " s after the paste");
        if (ownPendingRestore(paste)) {
            pendingRestore->pastedAt = now;
            spawn(restoreLater(paste, now));
        }
        if (landed.then)
            landed.then();
    });
}

// Ends the deliveries' waits for a read: each wakes through the event loop, which has stopped
// at a quit, so it is turned until they have ended. Later deliveries wait anew.
void endWaitsForAsk() {
    constexpr double mostTurning = 0.5;
    quitting().request_stop();
    if (waitsForAsk > 0)
        clipboard().serveReads(mostTurning, [] { return waitsForAsk == 0; });
    quitting() = std::stop_source();
}

} // namespace

Task<Delivery> deliver(QString text, bool restoreClipboard, bool thenKey) {
    const bool trusted = accessibility().isProcessTrusted();
    const auto front = workspace().frontmostApplication();
    const auto window = workspace().frontmostWindowNumber();
    const PasteShortcut shortcut = shortcutFor(front);
    const std::vector<Board> boards = boardsFor(shortcut);
    double filled = Runtime::scheduler().now();
    // Kept from before the text goes there; a quit before the paste is done puts it back too.
    if (restoreClipboard && trusted)
        pendingRestore = PendingRestore{usersCopy(boards), pasteCount + 1, filled};
    fill(text, boards);
    std::vector<long> counts = countsOf(boards);
    if (!trusted)
        co_return Delivery::untrusted;

    const int paste = ++pasteCount;
    pastedFrom = boards.back();
    pastedInto = window;
    // With a key to follow the Paste item is not pressed, only looked for, to learn its keys.
    MenuPaste outcome = co_await searchMenus(front, !thenKey);
    if (thenKey)
        outcome.reason = QStringLiteral("a key follows");
    const QString number = QString::number(paste);
    // The keys the application's own Paste item shows, else those of its kind. A Paste item that
    // shows none this program presses leaves the way in doubt, and a key sent on a guess can do
    // harm (Ctrl+V scrolls Emacs): the text stays on the clipboard for the user to paste.
    const auto keys = outcome.item ? outcome.item->keys : std::optional(shortcut);
    if (outcome.kind == MenuPaste::Kind::skipped && !keys) {
        // The user's copy waits for the next paste.
        Log::info("paste #" + number + " not sent: " + outcome.reason +
                  ", and the app's Paste item shows no keys Tavrin presses; text left on the "
                  "clipboard");
        co_return Delivery::wayUnknown;
    }
    bool posted = false;
    double pastedAt = outcome.pressedAt;
    if (outcome.kind == MenuPaste::Kind::skipped) {
        // A field may drop a blank that starts a paste (a browser's address bar trims what is
        // pasted), gluing the words to the text before them: with keys to paste, the blank that
        // joins them is typed ahead of them.
        if (startsWithJoiningBlank(text) && postBlank()) {
            filled = Runtime::scheduler().now();
            fill(text.mid(1), boards);
            counts = countsOf(boards);
        }
        // This process's own fields read the text in place and need not ask first.
        if (!isThisProcess(front))
            co_await untilAsked(boards, window, filled, filled + askLimit, ClipboardAsk::anything);
        if (endedByQuit >= paste)
            co_return Delivery::failed;
        pastedAt = Runtime::scheduler().now();
        posted = postCommandV(*keys);
    }
    const QString description = describe(outcome, posted);
    slowLastTime = outcome.kind == MenuPaste::Kind::slow;
    if (description.isEmpty()) {
        // Nothing reached the target: the text stays on the clipboard for the user to paste, and
        // the user's copy waits for the next paste.
        Log::info("paste #" + number +
                  " failed: couldn't build Ctrl+V, text left on the clipboard (menu skipped: " +
                  outcome.reason + ")");
        co_return Delivery::failed;
    }
    Log::info("paste sent #" + number + " (" + description + ")");
    if (ownPendingRestore(paste)) {
        if (slowLastTime)
            pendingRestore.reset();
        else
            pendingRestore->pastedAt = pastedAt;
    }
    // An application that pastes reads the text from this process; one that has not by the
    // limit took nothing so far, and the user's copy stays away so that the text is there to
    // paste by hand, until the application reads it after all or the user copies something.
    readAwaited = paste;
    const bool taken = co_await untilAsked(boards, window, pastedAt, pastedAt + restoreReadLimit,
                                           ClipboardAsk::data);
    if (readAwaited == paste)
        readAwaited = 0;
    if (endedByQuit >= paste)
        co_return Delivery::sent;
    if (!taken) {
        Log::info("paste #" + number +
                  " not taken: the app in front didn't ask for the text within " +
                  QString::number(restoreReadLimit) + " s, text left on the clipboard");
        lateRead = LateRead{paste, boards, counts, window, pastedAt, {}};
        lookForLateRead(paste);
        co_return Delivery::notTaken;
    }
    if (ownPendingRestore(paste))
        spawn(restoreLater(paste, pastedAt));
    co_return Delivery::sent;
}

void restoreNow() {
    endedByQuit = pasteCount;
    endWaitsForAsk();
    if (!pendingRestore)
        return;
    // The application pasted into takes the text only when it asks for it: it may still ask, for
    // the moment a trailing key would wait, before the user's copy goes back for good.
    const double left = pendingRestore->pastedAt + pasteReadLimit - Runtime::scheduler().now();
    if (left > 0)
        boardOf(pastedFrom).serveReads(left, readSettled);
    // The wait may have let the put-back run already.
    if (const auto pending = std::exchange(pendingRestore, std::nullopt))
        putBackUnchanged(*pending);
}

void logKeySkipped(TextProcessor::TrailingKey key) {
    Log::info("key skipped: " + QString::fromLatin1(TextProcessor::rawValue(key)) +
              ", the app it was meant for is no longer in front");
}

void leaveOnClipboard(const QString& text) {
    fill(text, boardsFor(pasteShortcutForFront()));
}

PasteShortcut pasteShortcutForFront() {
    return shortcutFor(workspace().frontmostApplication());
}

QString pasteKeys(PasteShortcut shortcut) {
    switch (shortcut) {
    case PasteShortcut::standard:
        break;
    case PasteShortcut::terminal:
        return QStringLiteral("Ctrl+Shift+V");
    case PasteShortcut::primarySelection:
        return QStringLiteral("Shift+Insert");
    }
    return QStringLiteral("Ctrl+V");
}

void press(TextProcessor::TrailingKey key, bool afterPaste,
           const std::optional<DictationTarget>& target) {
    spawn(pressLater(key, afterPaste, target));
}

std::vector<KeyEvent> commandVEvents(const EventSource* source) {
    auto& keys = keyEvents();
    struct Step {
        std::uint16_t keyCode;
        bool down;
        EventType type;
        std::uint64_t flags;
    };
    static constexpr Step steps[] = {
        {KeyCode::leftCommand, true, EventType::flagsChanged, commandDown},
        {KeyCode::v, true, EventType::keyDown, commandDown},
        {KeyCode::v, false, EventType::keyUp, commandDown},
        {KeyCode::leftCommand, false, EventType::flagsChanged, 0},
    };
    std::vector<KeyEvent> events;
    for (const Step& step : steps)
        if (auto event = keys.createKeyboardEvent(source, step.keyCode, step.down)) {
            event->type = step.type;
            event->flags = step.flags;
            event->sourceUserData = ownEventTag;
            events.push_back(*event);
        }
    return events;
}

bool isPasteShortcut(const std::optional<QString>& key, const std::optional<long>& modifiers) {
    return key && key->toUpper() == "V" && modifiers && *modifiers == 0;
}

std::optional<float> searchTimeout(double secondsLeft) {
    if (secondsLeft <= leastTimeLeft)
        return std::nullopt;
    return float(std::min(secondsLeft, messageTimeout));
}

bool awaitingRead() {
    return readAwaited != 0 && readAwaited == pasteCount;
}

void whenTakenLate(std::function<void()> then) {
    if (lateRead)
        lateRead->then = std::move(then);
}

bool lastPasteWasSlow() {
    return slowLastTime;
}

} // namespace Paster

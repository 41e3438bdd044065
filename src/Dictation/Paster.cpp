#include "Dictation/Paster.h"

#include "Dictation/AppContext.h"
#include "Dictation/FocusedField.h"
#include "Dictation/PasteMenu.h"
#include "Dictation/PasteWay.h"
#include "Platform/KeyCodes.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"
#include "Runtime/Arrival.h"
#include "Runtime/DispatchQueue.h"
#include "Runtime/QueueWork.h"
#include "Runtime/Scheduler.h"

#include <QCoreApplication>
#include <algorithm>

using namespace Platform;

namespace {

double now() {
    return Runtime::scheduler().now();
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

// The text with each line break a line feed: a program that hands the words on may end its lines
// its own way (a terminal with a carriage return).
QString withLineFeeds(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
}

// Whether the text starts with the one blank that joins it to the text before the caret.
bool startsWithJoiningBlank(const QString& text) {
    return text.size() > 1 && text[0] == u' ' && !text[1].isSpace();
}

// A field that drops a blank a paste starts with and keeps a typed one: a browser's address bar
// trims what is pasted into it, and completes what is typed.
bool dropsPastedBlank(const std::optional<FocusedField>& field) {
    return field && field->completesTyping;
}

QString named(int number) {
    return "paste #" + QString::number(number);
}

QString describe(const PasteWay& way, std::optional<PasteMenu::Press::Kind> pressed,
                 bool noKeyboardAnswer) {
    const QString noAnswer =
        noKeyboardAnswer ? QStringLiteral(", the app in front gave no keyboard answer") : QString();
    if (pressed == PasteMenu::Press::Kind::slow)
        return QStringLiteral("menu, slow");
    if (pressed)
        return "menu" + noAnswer;
    return "keys: " + way.reason + noAnswer;
}

} // namespace

struct Paster::Look {
    std::optional<FocusedField> field;
    PasteMenu::Search search;
    // The field is the one seen beside the recording: where the keys are now could not be read.
    bool fieldSeenBefore = false;
};

Paster::Paster(Services given) : services(given) {}

Paster::~Paster() = default;

Clipboard& Paster::boardOf(Board board) {
    if (board == Board::general)
        return services.general;
    return services.primary;
}

KeyEvents& Paster::keys() {
    return services.keys;
}

Workspace& Paster::desktop() {
    return services.workspace;
}

Accessibility& Paster::access() {
    return services.accessibility;
}

std::vector<Paster::Board> Paster::boardsFor(PasteShortcut shortcut) const {
    if (shortcut == PasteShortcut::primarySelection)
        return {Board::general, Board::primarySelection};
    return {Board::general};
}

// A terminal pastes with keys, whatever the user chose for its application. One whose object
// with the keys is a toolkit's terminal on the accessibility bus (GNOME Terminal's, Konsole's,
// the pane of an editor) takes Ctrl+Shift+V through its application, which may ask before it
// pastes several lines. One known only by its kind takes Shift+Insert, the key every X terminal
// since xterm pastes with, most reading the primary selection with it and some the clipboard, so
// both hold the text: Ctrl+Shift+V reaches the shell of xterm, urxvt or mlterm as a control
// character that quotes the user's next key.
PasteShortcut Paster::shortcutFor(const std::optional<RunningApplication>& front,
                                  bool terminalField) {
    if (terminalField)
        return PasteShortcut::terminal;
    if (!front)
        return PasteShortcut::standard;
    const AppCategory kind =
        AppContext::category(front->bundleIdentifier, std::nullopt, std::nullopt, {},
                             AppContext::desktopCategories(services.bundles, *front));
    return kind == AppCategory::terminal ? PasteShortcut::primarySelection
                                         : PasteShortcut::standard;
}

// What comes back once the pastes are done: the user's copy an earlier paste still keeps, and
// for a board it does not keep (or where the user copied since), what the board holds now.
void Paster::keepUsersCopy(const std::vector<Board>& boards) {
    for (const Board board : boards) {
        const auto kept =
            std::find_if(usersCopy.begin(), usersCopy.end(),
                         [board](const SavedBoard& saved) { return saved.board == board; });
        const long count = boardOf(board).changeCount();
        if (kept != usersCopy.end() && kept->count == count)
            continue;
        SavedBoard fresh{board, snapshot(boardOf(board)), count};
        if (kept != usersCopy.end())
            *kept = std::move(fresh);
        else
            usersCopy.push_back(std::move(fresh));
    }
}

// Writes the text over whatever is there; a user's copy still waiting to come back stays
// waiting, as this process's own write is no copy of the user's.
void Paster::fill(const QString& text, const std::vector<Board>& boards) {
    for (const Board board : boards) {
        auto& filled = boardOf(board);
        const long before = filled.changeCount();
        filled.clearContents();
        filled.setString(text, ClipboardType::string);
        filled.setString(QString(), ClipboardType::transient);
        written[board] = filled.changeCount();
        for (SavedBoard& saved : usersCopy)
            if (saved.board == board && saved.count == before)
                saved.count = written[board];
    }
}

void Paster::offer(Waiting& paste) {
    if (!paste.window)
        return;
    for (const Board board : paste.boards)
        if (const auto made = boardOf(board).offer(paste.text, *paste.window))
            paste.offers[board] = *made;
}

void Paster::withdraw(Waiting& paste) {
    for (const auto& [board, made] : paste.offers)
        boardOf(board).withdraw(made);
    paste.offers.clear();
}

void Paster::updateWithheld() {
    const bool reading = std::any_of(waiting.begin(), waiting.end(), [](const auto& paste) {
        return paste.second.state == Waiting::State::reading;
    });
    for (const Board board : {Board::general, Board::primarySelection})
        boardOf(board).setWithheld(reading);
}

// Whether an earlier paste into the same application has yet to be read, whose key it will run
// first: one whose application has not yet let its chance to read it pass. An application that
// reads nothing (a window that takes no text) holds up no later paste once its time is over.
bool Paster::earlierUnread(int number) {
    const Waiting& paste = waiting.at(number);
    return std::any_of(waiting.begin(), waiting.lower_bound(number), [&](auto& earlier) {
        Waiting& other = earlier.second;
        return other.pid && other.pid == paste.pid && !read(other, other.pastedAt) &&
               !chancePassed(other);
    });
}

// The window the paste went to has gone: it reads nothing.
bool Paster::windowGone(const Waiting& paste) {
    return paste.window && !desktop().windowLasts(*paste.window);
}

// Whether the application pasted into has let its chance to read the paste pass: it has run for
// the time an application has to read a paste since the paste went out, and since it last went on
// after being stopped (an application stopped across a paste runs its keys once it goes on), or
// the window the paste went to has gone.
bool Paster::chancePassed(Waiting& paste) {
    if (windowGone(paste))
        return true;
    if (paste.pid && services.processes.stopped(*paste.pid)) {
        paste.stoppedAt = now();
        return false;
    }
    return now() - std::max(paste.pastedAt, paste.stoppedAt) >= restoreReadLimit;
}

// Whether `board` holds words this process pasted since the user's copy was kept: another
// program took them over (a clipboard manager that takes every new clipboard, an application that
// puts what it was given back before it pastes it), which is no copy of the user's.
bool Paster::holdsPastedWords(Board board) {
    const std::optional<QString> held = boardOf(board).stringForType(ClipboardType::string);
    return held && pastedTexts.contains(withLineFeeds(*held));
}

// Someone who copied (or selected) meanwhile keeps theirs.
void Paster::putBackUsersCopy() {
    for (const SavedBoard& saved : std::exchange(usersCopy, {})) {
        auto& board = boardOf(saved.board);
        if (board.changeCount() != saved.count && !holdsPastedWords(saved.board))
            continue;
        board.clearContents();
        if (!saved.saved.isEmpty())
            board.writeObjects(saved.saved);
        written[saved.board] = board.changeCount();
    }
    pastedTexts.clear();
}

// The paste is done with: the user's copy comes back where `putBack` holds, unless a later
// paste is on its way (it gives it back) or an application still waits for its user's answer
// before it pastes. An earlier paste still to be read is served its words whatever the clipboard
// holds; otherwise the user's copy waits for the next paste.
void Paster::done(int number, bool putBack) {
    const auto found = waiting.find(number);
    if (found == waiting.end())
        return;
    withdraw(found->second);
    waiting.erase(found);
    updateWithheld();
    const bool later = waiting.upper_bound(number) != waiting.end();
    const bool asking = std::any_of(waiting.begin(), waiting.end(), [](const auto& other) {
        return other.second.state == Waiting::State::asked;
    });
    if (putBack && !later && !asking)
        putBackUsersCopy();
}

// When the application pasted into last read the paste's text; long ago where that cannot be
// told.
std::optional<double> Paster::lastRead(const Waiting& paste) {
    if (paste.offers.empty())
        return boardOf(paste.boards.back()).lastReadSinceWrite(paste.window);
    std::optional<double> last;
    for (const auto& [board, made] : paste.offers)
        if (const auto at = boardOf(board).offerReads(made).last; at && (!last || *at > *last))
            last = at;
    return last;
}

bool Paster::read(const Waiting& paste, double since) {
    if (paste.offers.empty())
        return asked(paste, since, ClipboardAsk::data);
    return std::any_of(paste.offers.begin(), paste.offers.end(), [&](const auto& offered) {
        return boardOf(offered.first).offerReads(offered.second).first.has_value();
    });
}

bool Paster::asked(const Waiting& paste, double since, ClipboardAsk ask) {
    return std::any_of(paste.boards.begin(), paste.boards.end(), [&](Board board) {
        return boardOf(board).askedSince(since, paste.window, ask);
    });
}

bool Paster::readSettled(int number) {
    const auto found = waiting.find(number);
    if (found == waiting.end())
        return true;
    const auto last = lastRead(found->second);
    return last && now() - *last >= pasteReadSettle;
}

// A window of the application pasted into stands in front of its field: its own question.
bool Paster::askedByItsApp(const Waiting& paste) {
    const auto front = desktop().frontmostApplication();
    const auto window = desktop().frontmostWindowNumber();
    return paste.pid && paste.window && front && front->processIdentifier == *paste.pid && window &&
           *window != *paste.window;
}

// The paste's text can still be served: nothing has been written over it, or what was is the
// user's own copy, taken back once so that the application pasted into still reads its text.
// A new owner that holds the dictated words (a clipboard manager that takes each new clipboard)
// is no copy of the user's: the paste is given up to it.
bool Paster::stillServed(int number) {
    Waiting& paste = waiting.at(number);
    if (std::all_of(paste.boards.begin(), paste.boards.end(),
                    [this](Board board) { return boardOf(board).changeCount() == written[board]; }))
        return true;
    if (holdsPastedWords(Board::general) || paste.takenBack || paste.offers.empty())
        return false;
    // The user copied something meanwhile: it is theirs to get back, and this process holds the
    // clipboard again to serve the paste still on its way.
    usersCopy.clear();
    keepUsersCopy(paste.boards);
    for (SavedBoard& saved : usersCopy) {
        auto& board = boardOf(saved.board);
        board.clearContents();
        if (!saved.saved.isEmpty())
            board.writeObjects(saved.saved);
        saved.count = written[saved.board] = board.changeCount();
    }
    paste.takenBack = true;
    return true;
}

// Waits until `condition` holds, at most until `until`; whether it held. A quit ends the wait.
Task<bool> Paster::until(std::function<bool()> condition, double until) {
    ++waitsForAsk;
    const std::stop_token quit = quitting.get_token();
    try {
        while (!condition() && now() < until)
            co_await sleepFor(std::min(askPoll, until - now()), quit);
        // A request that arrived while this process was busy is seen once the loop turns again.
        if (!condition())
            co_await sleepFor(0, quit);
    } catch (const CancellationError&) {
        // The quit serves the application's read itself.
    }
    --waitsForAsk;
    co_return condition();
}

// Waits, from `from` seconds after the paste and at most until `limit`, until the reads of its
// text have settled.
Task<void> Paster::untilRead(int number, double from, double limit) {
    std::weak_ptr<int> alive = aliveToken;
    const long looks = std::lround((limit - from) / pasteReadPoll);
    for (long look = 0; look < looks && !alive.expired() && !readSettled(number); ++look)
        co_await sleepFor(pasteReadPoll);
}

// Whether the field that had the keys took the paste's text: where its text can be told, it has
// changed once its application has read the text and put it in; where it cannot, nothing says
// otherwise.
Task<bool> Paster::fieldTook(int number, std::optional<FocusedField> before) {
    if (!before || !(before->characters || before->selection))
        co_return true;
    std::weak_ptr<int> alive = aliveToken;
    co_await untilRead(number, 0, pasteReadLimit);
    const double limit = now() + fieldChangeLimit;
    const std::function<std::optional<FocusedField>()> look = [field = *before] {
        return std::optional(field.again());
    };
    for (;;) {
        const auto later = co_await onQueue<std::optional<FocusedField>>(queue(), look);
        const std::optional<bool> changed = later->changedSince(*before);
        // An application that asks the user before it pastes has taken the text to ask with.
        if (alive.expired() || !changed || *changed ||
            (waiting.count(number) && askedByItsApp(waiting.at(number))))
            co_return true;
        if (now() >= limit)
            co_return false;
        co_await sleepFor(fieldChangePoll);
    }
}

Task<PasteMenu::Press> Paster::pressItem(PasteMenu::Item item) {
    const std::function<PasteMenu::Press()> press = [item = std::move(item)] {
        return PasteMenu::press(item);
    };
    PasteMenu::Press pressed = co_await onQueue<PasteMenu::Press>(queue(), press);
    co_return pressed;
}

// The application's Paste item pressed where it is on, asked again as that may follow the
// clipboard: the one the look found, or where the look ran out of time, one a search now finds.
Task<std::optional<PasteMenu::Press>> Paster::pressItemOf(pid_t app, PasteMenu::Search search) {
    using Found = std::optional<PasteMenu::Item>;
    const std::function<Found()> find = [&accessibility = access(), app, search] {
        Found item = search.item ? search.item : PasteMenu::find(accessibility, app).item;
        if (item)
            PasteMenu::recheck(*item);
        return item;
    };
    const Found item = co_await onQueue<Found>(queue(), find);
    if (!item || item->enabled != true)
        co_return std::nullopt;
    co_return co_await pressItem(*item);
}

// Whether the paste keys never reached the application: it has asked nothing since them, and its
// field, which answers, holds what it held. An application that does not answer may only be busy
// with the keys, and is not pasted into twice.
Task<bool> Paster::keysUnheard(int number, double keysAt, std::optional<FocusedField> field) {
    if (!field || !field->characters)
        co_return false;
    std::weak_ptr<int> alive = aliveToken;
    const auto heard = [this, number, keysAt] {
        return !waiting.count(number) || asked(waiting.at(number), keysAt, ClipboardAsk::anything);
    };
    if (co_await until(heard, keysAt + keysHeardLimit))
        co_return false;
    const std::function<std::optional<long>()> count = [field = *field] {
        return field.again().characters;
    };
    const std::optional<long> later = co_await onQueue<std::optional<long>>(queue(), count);
    if (alive.expired() || later != field->characters)
        co_return false;
    // A question that came while the field was read is seen once the loop turns.
    co_return !co_await until(heard, now());
}

// Where the paste keys never reached the application, its Paste item, which no input method
// stands in front of, pastes instead. False when this process is going.
Task<bool> Paster::pressWhereKeysUnheard(int number, Look look) {
    std::weak_ptr<int> alive = aliveToken;
    const std::optional<pid_t> app = waiting.at(number).pid;
    const double keysAt = waiting.at(number).pastedAt;
    const bool unheard = app && co_await keysUnheard(number, keysAt, look.field);
    if (alive.expired())
        co_return false;
    if (!unheard || endedByQuit >= number || !waiting.count(number))
        co_return true;
    const double pressAt = now();
    const std::optional<PasteMenu::Press> pressed = co_await pressItemOf(*app, look.search);
    if (alive.expired())
        co_return false;
    if (!waiting.count(number))
        co_return true;
    const QString unheardKeys = QStringLiteral("the app asked nothing after the keys, and its "
                                               "field stayed as it was");
    if (!pressed || pressed->kind == PasteMenu::Press::Kind::failed) {
        Log::info(named(number) + ": " + unheardKeys + "; its Paste item could not be pressed" +
                  (pressed ? " (" + pressed->reason + ")" : QString()));
        co_return true;
    }
    slowLastTime = pressed->kind == PasteMenu::Press::Kind::slow;
    Log::info(named(number) + " pressed its app's Paste item" +
              (slowLastTime ? QStringLiteral(", slow") : QString()) + ": " + unheardKeys);
    waiting.at(number).pastedAt = pressAt;
    steps.sent = pressAt;
    co_return true;
}

Runtime::DispatchQueue& Paster::queue() {
    if (!lookups)
        lookups = Runtime::makeSerialQueue(QStringLiteral("tavrin.paste"));
    return *lookups;
}

// What a paste learns beside the main thread before it goes out: the object with the keys, and
// the application's Paste item, but where that object is a terminal pane inside an application of
// another kind, whose Paste is not the pane's.
std::function<Paster::Look()> Paster::looking(pid_t pid, bool terminalKind) {
    return [&accessibility = access(), pid, terminalKind] {
        Look seen;
        seen.field = FocusedField::read(accessibility);
        if (seen.field && seen.field->owner != pid)
            seen.field.reset();
        if (terminalKind || !(seen.field && seen.field->terminal()))
            seen.search = PasteMenu::find(accessibility, pid);
        return seen;
    };
}

Task<Paster::Look> Paster::lookAt(std::optional<RunningApplication> front, bool terminalKind) {
    if (!front)
        co_return Look{std::nullopt, {std::nullopt, QStringLiteral("no app in front"), false}};
    if (isThisProcess(front))
        co_return Look{std::nullopt, {std::nullopt, QStringLiteral("Tavrin is in front"), false}};
    Look seen = co_await onQueue<Look>(queue(), looking(front->processIdentifier, terminalKind));
    co_return seen;
}

// The field is read again at the paste, as what it holds then is what the paste changes; what this
// look saw of it, with the time it has to ask a busy application, stands where that read cannot
// answer (a terminal pane inside an editor is a terminal whatever the editor's kind).
void Paster::lookAhead(Runtime::DispatchQueue& after) {
    ahead.reset();
    const auto front = desktop().frontmostApplication();
    if (!front || isThisProcess(front))
        return;
    const std::function<Look()> search = [&accessibility = access(),
                                          pid = front->processIdentifier] {
        Look seen;
        seen.field = FocusedField::read(accessibility, lookAheadMessageTimeout);
        if (seen.field && seen.field->owner != pid)
            seen.field.reset();
        seen.search = PasteMenu::find(accessibility, pid);
        return seen;
    };
    ahead = Ahead{front->processIdentifier, desktop().frontmostWindowNumber(),
                  Arrival<Look>::from(after, search)};
}

// What was learned beside the recording for the window in front, checked, or else a look now.
// Where the field with the keys cannot be read now, the one seen beside the recording stands, what
// it holds unknown.
Task<Paster::Look> Paster::lookFor(std::optional<RunningApplication> front, bool terminalKind) {
    const std::optional<Ahead> learned = std::exchange(ahead, std::nullopt);
    const bool sameWindow = learned && front && learned->pid == front->processIdentifier &&
                            learned->window == desktop().frontmostWindowNumber();
    std::optional<Look> early;
    if (sameWindow)
        early = co_await Arrival<Look>::Wait(learned->look, lookAheadWait);
    // A search cut short is made again.
    Look seen;
    if (!early || !early->search.settled)
        seen = co_await lookAt(front, terminalKind);
    else
        seen = co_await check(*early, front->processIdentifier);
    if (!seen.field && sameWindow && !early) {
        early = co_await Arrival<Look>::Wait(learned->look, lookAheadLateWait);
        if (early && early->search.settled && !seen.search.settled)
            seen.search = early->search;
    }
    if (!seen.field && early && early->field) {
        seen.field = early->field;
        seen.field->characters.reset();
        seen.fieldSeenBefore = true;
    }
    co_return seen;
}

// The field is read, and a Paste item that would be pressed for want of keys is asked again
// whether it is on: that may follow the clipboard.
Task<Paster::Look> Paster::check(Look early, pid_t pid) {
    const std::function<Look()> checking = [&accessibility = access(), early, pid] {
        Look now = early;
        now.field = FocusedField::read(accessibility);
        if (now.field && now.field->owner != pid)
            now.field.reset();
        if (now.search.item && !now.search.item->keys)
            PasteMenu::recheck(*now.search.item);
        return now;
    };
    Look checked = co_await onQueue<Look>(queue(), checking);
    co_return checked;
}

QString Paster::identityOf(const std::optional<RunningApplication>& app) {
    if (!app)
        return {};
    return app->bundleIdentifier.value_or("process " + QString::number(app->processIdentifier));
}

// Whether to wait for the application to ask what the clipboard holds before its keys: what it
// did the last time, and so until that is known.
bool Paster::mayAskFirst(const QString& app) const {
    const auto known = asksFirst.find(app);
    return known == asksFirst.end() || known->second;
}

// An application that asked before its keys, or asked and read nothing after them (it dropped a
// key that came before its answer), asks first; one that read the text without asking first does
// not. One that did neither (a window that takes no text) tells nothing.
void Paster::learnAsking(const Waiting& paste, bool read) {
    if (paste.askedFirst || (!read && asked(paste, paste.pastedAt, ClipboardAsk::anything)))
        asksFirst[paste.app] = true;
    else if (read)
        asksFirst[paste.app] = false;
}

// The paste's place among those on their way, its text offered to no other application meanwhile.
int Paster::startWaiting(const QString& text, const std::vector<Board>& boards,
                         const std::optional<RunningApplication>& front, bool putBack) {
    // Only the words pasted since the user's copy was kept can be told from a copy of theirs.
    if (usersCopy.empty())
        pastedTexts.clear();
    pastedTexts.insert(withLineFeeds(text));
    const int number = ++pasteCount;
    Waiting& paste = waiting[number];
    paste.text = text;
    paste.boards = boards;
    paste.window = desktop().frontmostWindowNumber();
    paste.pid = front ? std::optional(front->processIdentifier) : std::nullopt;
    paste.app = identityOf(front);
    paste.pastedAt = now();
    paste.putBack = putBack;
    updateWithheld();
    return number;
}

Task<Paster::Delivery> Paster::deliver(QString text, bool restoreClipboard) {
    std::weak_ptr<int> alive = aliveToken;
    const bool trusted = access().isProcessTrusted();
    const auto front = desktop().frontmostApplication();
    const PasteShortcut kindKeys = shortcutFor(front, false);
    const std::vector<Board> boards = boardsFor(kindKeys);
    if (restoreClipboard && trusted)
        keepUsersCopy(boards);
    fill(text, boards);
    if (!trusted)
        co_return Delivery::untrusted;
    const int number = startWaiting(text, boards, front, restoreClipboard);
    steps = Steps{number};
    // An application that has yet to read an earlier paste reads that one first: this one's
    // words are offered to it once that is done with.
    const bool itsTurn = !earlierUnread(number);
    if (itsTurn)
        offer(waiting.at(number));
    const bool terminalKind = kindKeys != PasteShortcut::standard;
    const Look look = co_await lookFor(front, terminalKind);
    if (alive.expired())
        co_return Delivery::failed;
    const bool terminalField = look.field && look.field->terminal();
    PasteWay::Holder holder = PasteWay::Holder::field;
    if (terminalKind)
        holder = PasteWay::Holder::terminal;
    else if (terminalField)
        holder = look.fieldSeenBefore ? PasteWay::Holder::terminalPaneSeenBefore
                                      : PasteWay::Holder::terminalPane;
    const PasteWay way = PasteWay::choose(shortcutFor(front, terminalField), holder, look.search);
    steps.wayFound = now();
    if (way.kind == PasteWay::Kind::none) {
        Log::info(named(number) + " not sent: " + way.reason +
                  ", and the app's Paste item shows no keys Tavrin presses; text left on the "
                  "clipboard");
        done(number, false);
        co_return Delivery::wayUnknown;
    }
    if (!itsTurn && !co_await awaitTurn(number))
        co_return Delivery::failed;
    if (!co_await send(number, way, look, isThisProcess(front)))
        co_return Delivery::failed;
    // An input method composing a word takes every key, the paste keys too. A terminal, whose
    // Paste item is never pressed, keeps to its keys.
    if (way.kind == PasteWay::Kind::keys && holder == PasteWay::Holder::field &&
        !co_await pressWhereKeysUnheard(number, look))
        co_return Delivery::failed;
    co_return co_await confirm(number, look.field);
}

// Waits for the application to read an earlier paste into it; whether this one is still to go.
Task<bool> Paster::awaitTurn(int number) {
    std::weak_ptr<int> alive = aliveToken;
    readAwaited = number;
    co_await until([this, number] { return !earlierUnread(number); }, now() + turnLimit);
    if (alive.expired() || !waiting.count(number))
        co_return false;
    offer(waiting.at(number));
    co_return true;
}

// Sends the paste the way chosen: its item pressed, or its keys posted once ready. Whether it went
// out; one that did not is done with, its text left on the clipboard.
Task<bool> Paster::send(int number, PasteWay way, Look look, bool ownWindow) {
    std::weak_ptr<int> alive = aliveToken;
    std::optional<PasteMenu::Press> pressed;
    double sentAt = now();
    bool posted = false;
    if (way.kind == PasteWay::Kind::menuItem) {
        pressed = co_await pressItem(*look.search.item);
    } else {
        if (!co_await readyForKeys(number, look.field, ownWindow))
            co_return false;
        sentAt = now();
        posted = postPasteKeys(*way.keys);
    }
    if (alive.expired() || !waiting.count(number))
        co_return false;
    const auto pressKind = pressed ? std::optional(pressed->kind) : std::nullopt;
    slowLastTime = pressKind == PasteMenu::Press::Kind::slow;
    if (pressKind == PasteMenu::Press::Kind::failed || (!pressed && !posted)) {
        // Nothing reached the target: the text stays on the clipboard for the user to paste, and
        // the user's copy waits for the next paste.
        Log::info(named(number) + " failed: " +
                  (pressed ? "its Paste item could not be pressed (" + pressed->reason + ")"
                           : "couldn't post " + pasteKeys(*way.keys)) +
                  ", text left on the clipboard");
        done(number, false);
        co_return false;
    }
    Log::info("paste sent #" + QString::number(number) + " (" +
              describe(way, pressKind, look.search.noKeyboardAnswer) + ")");
    waiting.at(number).pastedAt = sentAt;
    steps.sent = sentAt;
    co_return true;
}

// Readies a paste's keys: the joining blank typed ahead where the field drops a pasted one, and
// the application's question of what the clipboard holds awaited where it asks before its keys do
// anything (a VTE terminal drops a paste key that comes before its answer). False when the paste
// has ended meanwhile.
Task<bool> Paster::readyForKeys(int number, std::optional<FocusedField> field, bool ownWindow) {
    std::weak_ptr<int> alive = aliveToken;
    Waiting& paste = waiting.at(number);
    double filled = paste.pastedAt;
    // A field that drops a blank a paste starts with (a browser's address bar trims what is
    // pasted) gets the blank typed ahead of the words; everywhere else the blank is text, pasted
    // with them, where no key can land in the wrong order or do something else.
    if (startsWithJoiningBlank(paste.text) && dropsPastedBlank(field) && postBlank()) {
        withdraw(paste);
        paste.text = paste.text.mid(1);
        pastedTexts.insert(withLineFeeds(paste.text));
        fill(paste.text, paste.boards);
        offer(paste);
        filled = now();
    }
    const auto askedNow = [this, number, filled] {
        return waiting.count(number) && asked(waiting.at(number), filled, ClipboardAsk::anything);
    };
    // This process's own fields read the text in place and need not ask first.
    if (!ownWindow && mayAskFirst(paste.app))
        co_await until(askedNow, filled + askLimit);
    if (alive.expired() || endedByQuit >= number || !waiting.count(number))
        co_return false;
    waiting.at(number).askedFirst = askedNow();
    co_return true;
}

// Judges a paste by what reached the field: its text read by the application pasted into in time
// and, where the field with the keys can be counted, the field changed. An application that has
// not read it by the limit took nothing so far, and the user's copy stays away so that the text is
// there to paste by hand, until the application reads it after all or the user copies something.
Task<Paster::Delivery> Paster::confirm(int number, std::optional<FocusedField> field) {
    std::weak_ptr<int> alive = aliveToken;
    readAwaited = number;
    const double pastedAt = waiting.at(number).pastedAt;
    const bool taken = co_await until(
        [this, number, pastedAt] {
            return !waiting.count(number) || !stillServed(number) ||
                   read(waiting.at(number), pastedAt);
        },
        pastedAt + restoreReadLimit);
    if (alive.expired())
        co_return Delivery::failed;
    const auto stopAwaiting = [this, number] {
        if (readAwaited == number)
            readAwaited = 0;
    };
    if (endedByQuit >= number || !waiting.count(number)) {
        stopAwaiting();
        co_return Delivery::sent;
    }
    Waiting& paste = waiting.at(number);
    paste.state = Waiting::State::settling;
    updateWithheld();
    const bool readInTime = taken && read(paste, pastedAt);
    learnAsking(paste, readInTime);
    if (!readInTime) {
        stopAwaiting();
        Log::info(named(number) + " not taken: the app in front didn't ask for the text within " +
                  QString::number(restoreReadLimit) + " s, text left on the clipboard");
        paste.state = Waiting::State::late;
        watchLateRead(number);
        co_return Delivery::notTaken;
    }
    steps.read = now();
    const bool tookIt = co_await fieldTook(number, field);
    if (alive.expired())
        co_return Delivery::failed;
    stopAwaiting();
    if (!tookIt) {
        Log::info(named(number) + " not taken: the app read the text but the field with the keys "
                                  "didn't change, text left on the clipboard");
        done(number, false);
        co_return Delivery::notTaken;
    }
    if (waiting.count(number))
        spawn(finish(number));
    co_return Delivery::sent;
}

// Puts the user's copy back once the paste's text has been read and has settled, unless the
// application asks the user before it pastes: its text is kept for it until it has its answer.
Task<void> Paster::finish(int number) {
    std::weak_ptr<int> alive = aliveToken;
    const auto found = waiting.find(number);
    if (found == waiting.end())
        co_return;
    const double since = now() - found->second.pastedAt;
    if (since < restoreDelay)
        co_await sleepFor(restoreDelay - since);
    if (alive.expired())
        co_return;
    // Put back before the application in front has asked, the user's own clipboard would be
    // pasted in place of the text.
    co_await untilRead(number, std::max(since, restoreDelay), restoreReadLimit);
    if (alive.expired() || !waiting.count(number))
        co_return;
    if (askedByItsApp(waiting.at(number)))
        co_await keepWhileAsked(number);
    if (!alive.expired())
        done(number, waiting.count(number) && waiting.at(number).putBack);
}

Task<void> Paster::keepWhileAsked(int number) {
    std::weak_ptr<int> alive = aliveToken;
    waiting.at(number).state = Waiting::State::asked;
    Log::info("paste #" + QString::number(number) +
              ": the app asked before pasting; the text stays on the clipboard until it has its "
              "answer");
    if (onAsked)
        onAsked();
    while (!alive.expired() && waiting.count(number) && endedByQuit < number &&
           askedByItsApp(waiting.at(number)))
        co_await sleepFor(latePoll);
    // The answer pastes as the question goes, reading the text again or putting it on the
    // clipboard itself first: the user's copy comes back as long after that as after any paste.
    if (!alive.expired())
        co_await sleepFor(restoreDelay);
    if (!alive.expired())
        co_await untilRead(number, 0, pasteReadLimit);
}

// Looks again, now and then, whether the application pasted into has read a text it had not
// read in time: it pasted late, and the user's copy comes back after it as after any paste. A
// window that has gone reads nothing, and a clipboard another program took over with the words
// serves them to the application: either way the user's copy comes back once the application can
// no longer be reading the words, never while it may.
void Paster::watchLateRead(int number) {
    std::weak_ptr<int> alive = aliveToken;
    Runtime::scheduler().after(latePoll, [this, alive, number] {
        if (alive.expired() || !waiting.count(number) || endedByQuit >= number)
            return;
        Waiting& paste = waiting.at(number);
        const QString named = "paste #" + QString::number(number);
        if (windowGone(paste)) {
            Log::info(named + " given up: the window it went to closed without reading it");
            done(number, true);
            return;
        }
        if (!stillServed(number)) {
            if (chancePassed(paste))
                done(number, true);
            else
                watchLateRead(number);
            return;
        }
        if (!read(paste, paste.pastedAt)) {
            // Seen stopped, the application has its time to read once it goes on.
            chancePassed(paste);
            watchLateRead(number);
            return;
        }
        Log::info(named + " landed late: the app read the text " +
                  QString::number(now() - paste.pastedAt, 'f', 1) + " s after it was pasted");
        paste.pastedAt = now();
        paste.state = Waiting::State::settling;
        spawn(finish(number));
        if (const auto then = std::exchange(paste.late, nullptr))
            then();
    });
}

// Ends the deliveries' waits for a read: each wakes through the event loop, which has stopped
// at a quit, so it is turned until they have ended. Later deliveries wait anew.
void Paster::endWaitsForAsk() {
    constexpr double mostTurning = 0.5;
    quitting.request_stop();
    if (waitsForAsk > 0)
        boardOf(Board::general).serveReads(mostTurning, [this] { return waitsForAsk == 0; });
    quitting = std::stop_source();
}

void Paster::restoreNow() {
    endedByQuit = pasteCount;
    endWaitsForAsk();
    // The application pasted into takes the text only when it asks for it: it may still ask, for
    // the moment a trailing key would wait, before the user's copy goes back for good.
    if (!waiting.empty()) {
        const auto& [number, latest] = *waiting.rbegin();
        const double left = latest.pastedAt + pasteReadLimit - now();
        if (left > 0)
            boardOf(latest.boards.back()).serveReads(left, [this, number = number] {
                return readSettled(number);
            });
    }
    const std::optional<int> stopped = unreadByStoppedApp();
    for (auto& [number, paste] : waiting)
        withdraw(paste);
    if (stopped)
        leaveForStoppedApp(*stopped);
    waiting.clear();
    updateWithheld();
    if (!stopped)
        putBackUsersCopy();
}

// The first paste whose application was stopped across it and has yet to read it: it reads once
// it goes on, from whoever holds the clipboard then.
std::optional<int> Paster::unreadByStoppedApp() {
    for (auto& [number, paste] : waiting)
        if (!read(paste, paste.pastedAt) && !chancePassed(paste) &&
            paste.stoppedAt >= paste.pastedAt)
            return number;
    return std::nullopt;
}

// This process cannot serve the words once it has gone, and a clipboard manager takes over what
// the clipboard holds as it goes: the words, which the application stopped across the paste reads
// in place of the user's copy. They are left with no mark that keeps them out of the manager.
void Paster::leaveForStoppedApp(int number) {
    const Waiting& paste = waiting.at(number);
    for (const Board board : paste.boards) {
        auto& filled = boardOf(board);
        filled.clearContents();
        filled.setString(paste.text, ClipboardType::string);
    }
    usersCopy.clear();
    pastedTexts.clear();
    Log::info("paste #" + QString::number(number) +
              " not read yet: its app is stopped, so the words stay on the clipboard for it "
              "rather than the user's copy");
}

void Paster::logKeySkipped(TextProcessor::TrailingKey key) {
    Log::info("key skipped: " + QString::fromLatin1(TextProcessor::rawValue(key)) +
              ", the app it was meant for is no longer in front");
}

void Paster::leaveOnClipboard(const QString& text) {
    fill(text, boardsFor(pasteShortcutForFront()));
}

PasteShortcut Paster::pasteShortcutForFront() {
    return shortcutFor(desktop().frontmostApplication(), false);
}

QString Paster::pasteKeys(PasteShortcut shortcut) {
    return chordText(chordOf(shortcut));
}

void Paster::press(TextProcessor::TrailingKey key, bool afterPaste,
                   const std::optional<DictationTarget>& target, std::function<void()> pressed) {
    spawn(pressLater(key, afterPaste, target, std::move(pressed)));
}

Task<void> Paster::pressLater(TextProcessor::TrailingKey key, bool afterPaste,
                              std::optional<DictationTarget> target,
                              std::function<void()> pressed) {
    std::weak_ptr<int> alive = aliveToken;
    if (afterPaste) {
        const int number = pasteCount;
        co_await sleepFor(trailingKeyDelay);
        if (alive.expired())
            co_return;
        co_await untilRead(number, trailingKeyDelay, pasteReadLimit);
        // An application that asks before it pastes shows its question just after its read:
        // the key waits long enough to see it rather than answer it.
        if (waiting.count(number))
            if (const auto last = lastRead(waiting.at(number)); last && *last > readLongAgo)
                if (const double left = *last + questionWait - now(); left > 0)
                    co_await sleepFor(left);
        if (alive.expired())
            co_return;
    }
    // A Return meant for the dictated line would run whatever the window now in front holds, or
    // answer a question the application asks before it pastes.
    if (target && !AppContext::stillInFront(desktop(), *target)) {
        const auto front = desktop().frontmostApplication();
        if (front && target->pid && front->processIdentifier == *target->pid)
            Log::info("key skipped: " + QString::fromLatin1(TextProcessor::rawValue(key)) +
                      ", another window of the app it was meant for is in front");
        else
            logKeySkipped(key);
        co_return;
    }
    // Not tagged: the key is the user's own, spoken.
    keys().postChord(
        {0, key == TextProcessor::TrailingKey::tab ? KeyCode::tab : KeyCode::returnKey}, 0);
    if (pressed)
        pressed();
}

std::vector<KeyEvent> Paster::pasteEvents(PasteShortcut shortcut) {
    return chordEvents(chordOf(shortcut), ownEventTag);
}

bool Paster::postPasteKeys(PasteShortcut shortcut) {
    return keys().postChord(chordOf(shortcut), ownEventTag);
}

// Types a blank, as this program's own key; whether it went out.
bool Paster::postBlank() {
    return keys().postChord({0, KeyCode::space}, ownEventTag);
}

bool Paster::isThisProcess(const std::optional<RunningApplication>& app) const {
    return app && app->processIdentifier == pid_t(QCoreApplication::applicationPid());
}

bool Paster::awaitingRead() const {
    return readAwaited != 0 && readAwaited == pasteCount;
}

void Paster::whenTakenLate(std::function<void()> then) {
    const auto latest = waiting.find(pasteCount);
    if (latest != waiting.end() && latest->second.state == Waiting::State::late)
        latest->second.late = std::move(then);
}

#pragma once

#include "Dictation/AppContext.h"
#include "Dictation/FocusedField.h"
#include "Dictation/PasteMenu.h"
#include "Dictation/PasteWay.h"
#include "Platform/Accessibility.h"
#include "Platform/BundleInfo.h"
#include "Platform/Clipboard.h"
#include "Platform/KeyEvents.h"
#include "Platform/Processes.h"
#include "Platform/Workspace.h"
#include "Runtime/Arrival.h"
#include "Runtime/DispatchQueue.h"
#include "Runtime/Task.h"
#include "Text/TextProcessor.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// Puts a dictation's text into the application in front as if the user had pasted it, the way
// the field with the keys pastes: the text goes to the clipboard (and the primary selection, for
// a terminal, whose paste key may read that) and is offered to that application alone, then the
// paste keys it shows are posted, or its Paste item is pressed where it shows none (`PasteWay`).
// The user's clipboard comes back once every paste still on its way has been read or given up. One
// object for the life of the dictations it serves, on the main thread; what waits on the
// application runs beside it, so that this process answers its requests for the text meanwhile.
class Paster final {
public:
    // The services a paste works with, handed in by its owner.
    struct Services {
        Platform::Clipboard& general;
        Platform::Clipboard& primary;
        Platform::KeyEvents& keys;
        Platform::Workspace& workspace;
        Platform::Accessibility& accessibility;
        Platform::Processes& processes;
        Platform::BundleInfo& bundles;
    };

    // The tag written into the user-data field of the program's own paste keystrokes, so the
    // talk-key watcher never mistakes them for the user's keys.
    static constexpr std::int64_t ownEventTag = 0x54415652; // 'TAVR'

    // How long the pasted text stays on the clipboard before the user's is put back, and how long
    // after the paste the application in front has to read it: one that has not by then took none.
    static constexpr double restoreDelay = 1.5;
    static constexpr double restoreReadLimit = 5.0;
    // How often a text not read by then is looked at again: an application that was only busy
    // reads it once it answers.
    static constexpr double latePoll = 0.1;
    // Before its paste keys, an application that watches the clipboard asks the new owner what it
    // holds and pastes nothing until it knows: the keys wait for that question, at most this long
    // after the text went onto the clipboard, since most applications never ask it. The question
    // is looked for this often.
    static constexpr double askLimit = 0.25;
    static constexpr double askPoll = 0.01;
    // The pause between a paste and a trailing key, so the key lands after the text.
    static constexpr double trailingKeyDelay = 0.12;
    // A trailing key also waits, up to this long after the paste, until the application in front
    // has read the text: on X11 the text travels only when it asks, and a Return before that
    // would send the line without it.
    static constexpr double pasteReadLimit = 1.0;
    static constexpr double pasteReadPoll = 0.02;
    // One paste can be read more than once (a terminal reads the text to check it, then again to
    // paste it): the key waits until the reads have stopped for this long.
    static constexpr double pasteReadSettle = 0.05;
    // An application may ask before it pastes (a terminal before a paste of several lines): its
    // question comes this soon after its read, and a trailing key waits that long to be sure it
    // answers no question the user never saw.
    static constexpr double questionWait = 0.2;
    // How long a paste into an application waits for it to read an earlier paste first.
    static constexpr double turnLimit = 30;
    // How long after its read a field that can be read is looked at for the pasted text.
    static constexpr double fieldChangeLimit = 1.0;
    static constexpr double fieldChangePoll = 0.05;
    // An application asks for the text as soon as its paste keys reach it. Where it has asked
    // nothing this long after them while its field still answers as it was, the keys never
    // reached it: an input method composing a word takes every key, the paste keys too, and the
    // application's Paste item, which no input method stands in front of, pastes instead.
    static constexpr double keysHeardLimit = 0.5;
    // How long a paste waits for what was learned about its window beside the recording, should
    // that still be on its way; past it, the paste looks for itself.
    static constexpr double lookAheadWait = 0.3;
    // Where the paste's own quick look cannot tell which object has the keys (a busy application
    // answers late), how much longer it waits for that learning, which waits longer for each
    // answer.
    static constexpr double lookAheadLateWait = 1.0;
    // How long each message of that look waits for the application: nothing waits on it but the
    // paste, and an application busy for a while still says which object has its keys.
    static constexpr float lookAheadMessageTimeout = 0.5f;

    enum class Delivery {
        // The paste went out (the menu was pressed, or the keys were posted).
        sent,
        // The keystroke could not be posted: the text is left on the clipboard for the user.
        failed,
        // Without Accessibility trust nothing was pasted; the text is on the clipboard.
        untrusted,
        // The paste went out, but the application in front had not read the text by
        // `restoreReadLimit`, or read it and the field with the keys did not change: nothing took
        // it so far, and it stays on the clipboard for the user. The user's copy is kept: it
        // comes back once the application reads the text after all.
        notTaken,
        // The application's Paste item shows no keys this program presses and cannot be pressed:
        // nothing was sent on a guess, and the text is on the clipboard for the user. The user's
        // copy is kept for the next paste to give back.
        wayUnknown,
    };

    // When the steps of a paste happened, on the scheduler's clock; a step that did not happen has
    // none.
    struct Steps {
        int paste = 0;
        std::optional<double> wayFound;
        // The keys posted, or the Paste item pressed.
        std::optional<double> sent;
        // The text read by the application pasted into.
        std::optional<double> read;
    };

    explicit Paster(Services services);
    ~Paster();
    Paster(const Paster&) = delete;
    Paster& operator=(const Paster&) = delete;

    // Starts learning, beside a recording, how a paste into the window now in front will go: the
    // object with the keys and its application's Paste item, on `after` once what it holds is
    // done (what the dictation's writing style waits for comes first). A paste into the same
    // window checks what was learned instead of searching again.
    void lookAhead(Runtime::DispatchQueue& after);
    // Delivers `text` to the application in front, putting the previous clipboard back afterwards
    // when `restoreClipboard` is on. Ends once the application in front has read the text, or
    // has let the time for that pass.
    Task<Delivery> deliver(QString text, bool restoreClipboard);
    // The steps of the last delivery.
    const Steps& lastSteps() const { return steps; }
    // As the application quits: puts the user's clipboard back now if it is still kept. A paste
    // not read yet is served first, until it has been read or a trailing key would stop waiting
    // for it. An application stopped across a paste it has yet to read reads once this process
    // has gone: the words stay on the clipboard for it instead.
    void restoreNow();
    // Puts `text` on the clipboard for the user to paste, marked as nothing for clipboard
    // histories to keep; on the primary selection too where the application in front may paste
    // from that.
    void leaveOnClipboard(const QString& text);
    // How the application in front pastes: a terminal by Shift+Insert, which reads the primary
    // selection or the clipboard, any other by the standard shortcut.
    Platform::PasteShortcut pasteShortcutForFront();
    // Presses Return or Tab in the application in front, after the paste's text was read when
    // one was just delivered; not at all when `target` is given and its window no longer has the
    // keys (another window in front, or its application's own question). Returns at once;
    // `pressed` hears once the key has gone out.
    void press(TextProcessor::TrailingKey key, bool afterPaste,
               const std::optional<DictationTarget>& target = std::nullopt,
               std::function<void()> pressed = nullptr);
    // Whether the last paste's keys went out and the application in front has yet to read its
    // text, or to show it in the field.
    bool awaitingRead() const;
    // Calls `then` if the application reads the text of the last paste after all, once it does:
    // the paste `deliver` answered `notTaken` for.
    void whenTakenLate(std::function<void()> then);
    // Calls `then` when the application pasted into asks the user before it pastes (a window of
    // its own comes in front of the field): the text is kept for it until that window has gone.
    std::function<void()> onAsked;
    // Whether the last delivery's menu press timed out in the target application.
    bool lastPasteWasSlow() const { return slowLastTime; }

    // Logs that a trailing key was not pressed because its application had left the front.
    static void logKeySkipped(TextProcessor::TrailingKey key);
    // The keys of a paste shortcut as a person reads them ("Ctrl+V").
    static QString pasteKeys(Platform::PasteShortcut shortcut);
    // The events of a paste as the session sees them, each carrying the program's own tag.
    static std::vector<Platform::KeyEvent> pasteEvents(Platform::PasteShortcut shortcut);

private:
    // The clipboards a paste fills: the general one, and the primary selection for an
    // application that pastes from it.
    enum class Board { general, primarySelection };
    struct SavedBoard {
        Board board;
        QList<Platform::ClipboardItem> saved;
        // The change count after this process's own last write there: another means someone
        // copied meanwhile, and keeps theirs.
        long count;
    };
    // What a paste learns beside the main thread before it goes out.
    struct Look;
    // A paste whose text went out and is not done with.
    struct Waiting {
        enum class State { reading, late, settling, asked };
        State state = State::reading;
        QString text;
        std::vector<Board> boards;
        // The text offered to the application pasted into, on each board.
        std::map<Board, int> offers;
        std::optional<std::uint64_t> window;
        std::optional<pid_t> pid;
        // When the paste went out; until then, when the text went onto the clipboard.
        double pastedAt = 0;
        // Whether the user's copy comes back after it.
        bool putBack = true;
        // The clipboard was taken back once from a copy the user made while it waited.
        bool takenBack = false;
        // When the application pasted into was last seen stopped.
        double stoppedAt = -std::numeric_limits<double>::infinity();
        // The application pasted into, by identity, and whether it asked what the clipboard holds
        // before the paste's keys went out.
        QString app;
        bool askedFirst = false;
        std::function<void()> late;
    };

    Platform::Clipboard& boardOf(Board board);
    Platform::KeyEvents& keys();
    Platform::Workspace& desktop();
    Platform::Accessibility& access();
    Runtime::DispatchQueue& queue();
    std::vector<Board> boardsFor(Platform::PasteShortcut shortcut) const;
    Platform::PasteShortcut shortcutFor(const std::optional<Platform::RunningApplication>& front,
                                        bool terminalField);

    void keepUsersCopy(const std::vector<Board>& boards);
    void fill(const QString& text, const std::vector<Board>& boards);
    void offer(Waiting& paste);
    void withdraw(Waiting& paste);
    void updateWithheld();
    bool earlierUnread(int paste);
    bool windowGone(const Waiting& paste);
    bool chancePassed(Waiting& paste);
    std::optional<int> unreadByStoppedApp();
    void leaveForStoppedApp(int paste);
    void putBackUsersCopy();
    bool holdsPastedWords(Board board);
    void done(int paste, bool putBack);

    std::optional<double> lastRead(const Waiting& paste);
    bool read(const Waiting& paste, double since);
    bool asked(const Waiting& paste, double since, Platform::ClipboardAsk ask);
    bool readSettled(int paste);
    bool askedByItsApp(const Waiting& paste);
    bool stillServed(int paste);

    // A look made at the press, for the window then in front.
    struct Ahead {
        pid_t pid;
        std::optional<std::uint64_t> window;
        std::shared_ptr<Arrival<Look>> look;
    };

    std::function<Look()> looking(pid_t pid, bool terminalKind);
    Task<Look> lookAt(std::optional<Platform::RunningApplication> front, bool terminalKind);
    Task<Look> lookFor(std::optional<Platform::RunningApplication> front, bool terminalKind);
    Task<Look> check(Look early, pid_t pid);
    static QString identityOf(const std::optional<Platform::RunningApplication>& app);
    bool mayAskFirst(const QString& app) const;
    void learnAsking(const Waiting& paste, bool read);
    int startWaiting(const QString& text, const std::vector<Board>& boards,
                     const std::optional<Platform::RunningApplication>& front, bool putBack);
    Task<bool> awaitTurn(int number);
    Task<bool> send(int number, PasteWay way, Look look, bool ownWindow);
    Task<bool> readyForKeys(int number, std::optional<FocusedField> field, bool ownWindow);
    Task<Delivery> confirm(int number, std::optional<FocusedField> field);
    Task<bool> until(std::function<bool()> condition, double until);
    Task<void> untilRead(int paste, double from, double limit);
    Task<bool> fieldTook(int paste, std::optional<FocusedField> before);
    Task<PasteMenu::Press> pressItem(PasteMenu::Item item);
    Task<std::optional<PasteMenu::Press>> pressItemOf(pid_t app, PasteMenu::Search search);
    Task<bool> keysUnheard(int paste, double keysAt, std::optional<FocusedField> field);
    Task<bool> pressWhereKeysUnheard(int paste, Look look);
    Task<void> finish(int paste);
    Task<void> keepWhileAsked(int paste);
    Task<void> pressLater(TextProcessor::TrailingKey key, bool afterPaste,
                          std::optional<DictationTarget> target, std::function<void()> pressed);
    void watchLateRead(int paste);
    bool postPasteKeys(Platform::PasteShortcut shortcut);
    bool postBlank();
    bool isThisProcess(const std::optional<Platform::RunningApplication>& app) const;
    void endWaitsForAsk();

    Services services;
    // Goes with this object: a wait it left under way sees, as it resumes, that it is gone.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
    int pasteCount = 0;
    bool slowLastTime = false;
    // The last paste a quit ended: a delivery still under way sends nothing more.
    int endedByQuit = 0;
    // The paste whose keys went out and whose text the application in front has yet to read.
    int readAwaited = 0;
    // Deliveries waiting for the application in front to ask for their text; a quit ends their
    // waits, which would otherwise stay suspended past the end of the event loop.
    int waitsForAsk = 0;
    std::stop_source quitting;
    // The user's own clipboard, kept while a paste is on its way; a copy the user makes meanwhile
    // is theirs to keep.
    std::vector<SavedBoard> usersCopy;
    // The words pasted since it was kept.
    QSet<QString> pastedTexts;
    std::map<int, Waiting> waiting;
    // Each board's change count after this process's own last write there.
    std::map<Board, long> written;
    std::unique_ptr<Runtime::DispatchQueue> lookups;
    std::optional<Ahead> ahead;
    // Whether each application, by identity, asked what the clipboard holds before its paste keys
    // did anything, the last time it was pasted into.
    std::map<QString, bool> asksFirst;
    Steps steps;
};

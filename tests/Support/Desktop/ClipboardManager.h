#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

struct _XDisplay;

// A clipboard manager as desktops run one: it holds the CLIPBOARD_MANAGER selection and, when
// the clipboard's owner asks it to save the clipboard (SAVE_TARGETS) before it leaves, takes a
// copy of its text. One that `takesEachCopy` also fetches the text of every new clipboard and takes
// the clipboard over with it, so that the text outlives the program that copied it, as some
// managers do; a clipboard it cannot read the text of it leaves alone. Runs on a thread and an X
// connection of its own.
class ClipboardManager {
public:
    explicit ClipboardManager(bool takesEachCopy = false);
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    bool running() const { return display != nullptr; }
    // The text saved from the last owner that handed the clipboard over.
    std::optional<QString> saved() const;
    // How many times it took the clipboard over.
    int takes() const { return taken; }

private:
    void serve();
    void handle(union _XEvent& event);
    void handleTaking(union _XEvent& event);
    void answer(const union _XEvent& request);

    _XDisplay* display = nullptr;
    unsigned long window = 0;
    std::atomic<bool> stopping = false;
    mutable std::mutex lock;
    std::optional<QString> text;
    bool takesEachCopy;
    int fixesEvents = 0;
    std::atomic<int> taken = 0;
    // The text it holds the clipboard with.
    QByteArray held;
    std::thread thread;
};

#pragma once

#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

struct _XDisplay;

// A clipboard manager as desktops run one: it holds the CLIPBOARD_MANAGER selection and, when
// the clipboard's owner asks it to save the clipboard (SAVE_TARGETS) before it leaves, takes a
// copy of its text. Runs on a thread and an X connection of its own.
class ClipboardManager {
public:
    ClipboardManager();
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    bool running() const { return display != nullptr; }
    // The text saved from the last owner that handed the clipboard over.
    std::optional<QString> saved() const;

private:
    void serve();
    void handle(union _XEvent& event);

    _XDisplay* display = nullptr;
    unsigned long window = 0;
    std::atomic<bool> stopping = false;
    mutable std::mutex lock;
    std::optional<QString> text;
    std::thread thread;
};

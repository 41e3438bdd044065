#pragma once

#include "Platform/Clipboard.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

struct xcb_connection_t;

namespace Platform::Linux {

// Who asks for a selection this process holds (the clipboard or the primary selection), and who
// reads it: the requests of other X clients are seen as the X server brings them, before Qt
// answers them, and a read is data Qt handed over while answering one. A request names a window
// of the client that makes it; the X server tells which process that client belongs to, so an
// application is known by its process whichever of its connections asks. A read outside any
// request is one of this process's own widgets pasting.
class SelectionRequests : public QAbstractNativeEventFilter {
public:
    explicit SelectionRequests(QClipboard::Mode mode);
    ~SelectionRequests() override;
    SelectionRequests(const SelectionRequests&) = delete;
    SelectionRequests& operator=(const SelectionRequests&) = delete;

    // Whether requests can be seen here: the application runs on an X server.
    bool watching() const { return connection != nullptr; }
    // When the application that owns `window` (any, without a window) last asked, or read, at or
    // after `since` on the scheduler's clock; nothing when it has not.
    std::optional<double> lastAsk(double since, std::optional<std::uint64_t> window,
                                  ClipboardAsk ask) const;
    // The request Qt answers now, with the server's time it gives; this process itself outside
    // any request.
    ClipboardOffers::Request current(double now) const;
    // The application that owns window `window`; no application's once the window has gone.
    ClipboardReader readerOf(std::uint64_t window) const;
    // The server's time now; nothing when it cannot be told.
    std::optional<std::uint32_t> serverTime();
    // This process took the selection (anew).
    void noteTaken();
    // Qt handed over what this process holds, at `at`.
    void noteRead(double at);
    // The applications whose requests are answered whatever time they give (`waitedFor` holds
    // for them).
    void answerWhateverTheTime(std::function<bool(const ClipboardReader&)> waitedFor);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // An application's last request, and its last read.
    struct LastAsks {
        ClipboardReader reader;
        double any = 0;
        std::optional<double> data;
    };
    // The request Qt is answering: the next event ends it.
    struct Answering {
        ClipboardReader reader;
        std::uint32_t stamp;
        std::uint64_t event;
    };

    std::uint32_t clientOf(std::uint64_t id) const { return std::uint32_t(id) & ~idMask; }
    LastAsks& lastOf(const ClipboardReader& reader, double now);
    std::optional<pid_t> processOf(std::uint64_t id, bool fresh = false) const;
    ClipboardReader readerFor(std::uint64_t id, bool fresh = false) const;
    bool openClock();

    xcb_connection_t* connection = nullptr;
    std::uint32_t selection = 0;
    std::uint32_t idMask = 0;
    std::uint32_t ownClient = 0;
    std::uint64_t events = 0;
    std::optional<Answering> answering;
    std::map<std::uint32_t, LastAsks> clients;
    std::function<bool(const ClipboardReader&)> waitedFor;
    // The processes of clients as the X server told them, and when.
    struct Process {
        double toldAt;
        std::optional<pid_t> process;
    };
    mutable std::map<std::uint32_t, Process> processes;
    // The server's time when this process last took the selection, about.
    std::optional<std::uint32_t> takenAt;
    // A connection of its own and a window on it, whose property changes tell the server's time.
    xcb_connection_t* clock = nullptr;
    std::uint32_t clockWindow = 0;
    std::uint32_t clockAtom = 0;
};

} // namespace Platform::Linux

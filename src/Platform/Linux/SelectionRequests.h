#pragma once

#include "Platform/Clipboard.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <cstdint>
#include <map>
#include <optional>

struct xcb_connection_t;

namespace Platform::Linux {

// Who asks for a selection this process holds (the clipboard or the primary selection), and who
// reads it: the requests of other X clients are seen as the X server brings them, before Qt
// answers them, and a read is data Qt handed over while answering one. The windows of one client
// share the high bits of their ids, so a request tells which application made it; a read outside
// any request is one of this process's own widgets pasting.
class SelectionRequests : public QAbstractNativeEventFilter {
public:
    explicit SelectionRequests(QClipboard::Mode mode);
    ~SelectionRequests() override;
    SelectionRequests(const SelectionRequests&) = delete;
    SelectionRequests& operator=(const SelectionRequests&) = delete;

    // Whether requests can be seen here: the application runs on an X server.
    bool watching() const { return connection != nullptr; }
    // When the application that made `window` (any, without a window) last asked, or read, at or
    // after `since` on the scheduler's clock; nothing when it has not.
    std::optional<double> lastAsk(double since, std::optional<std::uint64_t> window,
                                  ClipboardAsk ask) const;
    // Qt handed over what this process holds, at `at`.
    void noteRead(double at);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // A client's last request, and its last read.
    struct LastAsks {
        double any = 0;
        std::optional<double> data;
    };
    // The request Qt is answering: the next event ends it.
    struct Answering {
        std::uint32_t client;
        std::uint64_t event;
    };

    std::uint32_t clientOf(std::uint64_t id) const { return std::uint32_t(id) & ~idMask; }
    LastAsks& lastOf(std::uint32_t client, double now);

    xcb_connection_t* connection = nullptr;
    std::uint32_t selection = 0;
    std::uint32_t idMask = 0;
    std::uint32_t ownClient = 0;
    std::uint64_t events = 0;
    std::optional<Answering> answering;
    std::map<std::uint32_t, LastAsks> clients;
};

} // namespace Platform::Linux

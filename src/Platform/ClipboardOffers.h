#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace Platform {

// The application a request of the clipboard comes from: the process its connection belongs to,
// where the system tells, and the connection itself.
struct ClipboardReader {
    std::optional<pid_t> process;
    std::uint64_t connection = 0;

    // Whether both are one application: one process, or where a process is not told, one
    // connection. An application may read on a connection of its own beside its windows'.
    bool sameApplication(const ClipboardReader& other) const;
    bool operator==(const ClipboardReader&) const = default;
};

// When an offer's text was read: first and last.
struct OfferReads {
    std::optional<double> first;
    std::optional<double> last;
};

// The texts this process offers to the applications it pasted into, each to one application:
// which one a request of that application gets, and when each was read. An application may
// paste twice before it reads once (it was stopped, or busy): each paste's request carries the
// time of the key that made it, on the server's clock, and gets the text offered for that key.
class ClipboardOffers {
public:
    // A request of the data: who asks, the server's time the request gives (the time of the
    // event that made it; 0 when it gives none) and when it came, on the scheduler's clock.
    struct Request {
        ClipboardReader reader;
        std::uint32_t stamp = 0;
        double at = 0;
    };

    // Offers `text` to `to`'s pastes made at or after `madeAt` on the server's clock; answers the
    // offer's number.
    int add(const QString& text, const ClipboardReader& to, std::uint32_t madeAt);
    void remove(int offer);
    // The text a request of the data gets, noting the read; nothing when no offer is made to its
    // application.
    std::optional<QString> answer(const Request& request);
    // Whether an offer is made to `reader`'s application.
    bool offeredTo(const ClipboardReader& reader) const;
    OfferReads reads(int offer) const;
    bool empty() const { return offers.empty(); }

private:
    struct Offer {
        int number;
        QString text;
        ClipboardReader to;
        std::uint32_t madeAt;
        OfferReads reads;
    };

    Offer* chosen(const Request& request);

    std::vector<Offer> offers;
    int next = 1;
};

} // namespace Platform

#include "Platform/ClipboardOffers.h"

#include <algorithm>

namespace Platform {

bool ClipboardReader::sameApplication(const ClipboardReader& other) const {
    if (process && other.process)
        return *process == *other.process;
    return connection != 0 && connection == other.connection;
}

int ClipboardOffers::add(const QString& text, const ClipboardReader& to, std::uint32_t madeAt) {
    offers.push_back({next, text, to, madeAt, {}});
    return next++;
}

void ClipboardOffers::remove(int offer) {
    std::erase_if(offers, [offer](const Offer& made) { return made.number == offer; });
}

namespace {

// The server's clock wraps after 49 days: a time is at or after another when the way forward
// from it is the shorter.
bool atOrAfter(std::uint32_t time, std::uint32_t since) {
    return std::int32_t(time - since) >= 0;
}

} // namespace

ClipboardOffers::Offer* ClipboardOffers::chosen(const Request& request) {
    std::vector<Offer*> mine;
    for (Offer& offer : offers)
        if (offer.to.sameApplication(request.reader))
            mine.push_back(&offer);
    if (mine.empty())
        return nullptr;
    // The paste made last before the request's event is the one it reads.
    if (request.stamp != 0)
        for (auto offer = mine.rbegin(); offer != mine.rend(); ++offer)
            if (atOrAfter(request.stamp, (*offer)->madeAt))
                return *offer;
    // A request that gives no time, or one older than every offer (an application that stamps
    // its requests with an earlier event), reads the first offer not yet read.
    const auto unread = std::find_if(mine.begin(), mine.end(),
                                     [](const Offer* offer) { return !offer->reads.first; });
    return unread != mine.end() ? *unread : mine.back();
}

std::optional<QString> ClipboardOffers::answer(const Request& request) {
    Offer* offer = chosen(request);
    if (!offer)
        return std::nullopt;
    if (!offer->reads.first)
        offer->reads.first = request.at;
    offer->reads.last = request.at;
    return offer->text;
}

bool ClipboardOffers::offeredTo(const ClipboardReader& reader) const {
    return std::any_of(offers.begin(), offers.end(),
                       [&](const Offer& offer) { return offer.to.sameApplication(reader); });
}

OfferReads ClipboardOffers::reads(int offer) const {
    const auto found = std::find_if(offers.begin(), offers.end(),
                                    [offer](const Offer& made) { return made.number == offer; });
    return found == offers.end() ? OfferReads{} : found->reads;
}

} // namespace Platform

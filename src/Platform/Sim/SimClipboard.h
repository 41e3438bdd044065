#pragma once

#include "Platform/Clipboard.h"
#include "Runtime/Scheduler.h"

#include <cmath>
#include <vector>

namespace Platform::Sim {

// The simulated clipboard. Another client's copy is a test calling these same operations.
class SimClipboard : public Clipboard {
public:
    QList<ClipboardItem> items;
    long count = 0;
    // When set, writes are refused.
    bool refusesWrites = false;
    // When the target last read the last write; a test sets it.
    std::optional<double> lastRead = readLongAgo;

    long changeCount() override { return count; }
    long clearContents() override {
        items.clear();
        return ++count;
    }
    QList<ClipboardItem> clipboardItems() override { return items; }
    bool writeObjects(const QList<ClipboardItem>& added) override {
        if (refusesWrites)
            return false;
        items += added;
        ++count;
        return true;
    }
    bool setString(const QString& text, const QString& type) override {
        if (refusesWrites)
            return false;
        if (items.isEmpty())
            items.append(ClipboardItem());
        items.first().setData(type, text.toUtf8());
        ++count;
        return true;
    }
    std::optional<double> lastReadSinceWrite(std::optional<std::uint64_t>) override {
        return lastRead;
    }
    // How long each wait for other applications' reads was allowed to last.
    std::vector<double> serves;
    void serveReads(double seconds, const std::function<bool()>&) override {
        serves.push_back(seconds);
    }
    // What other applications ask for, as a test scripts it, each ask made once the clock has
    // come to it; none where asks cannot be told.
    struct Ask {
        double at;
        // A window of the application that asks.
        std::optional<std::uint64_t> window;
        // For the data, rather than the formats.
        bool data = false;
    };
    std::optional<std::vector<Ask>> asks;
    bool askedSince(double since, std::optional<std::uint64_t> window, ClipboardAsk ask) override {
        if (!asks)
            return true;
        const double now = Runtime::scheduler().now();
        for (const Ask& made : *asks)
            if (made.at >= since && made.at <= now && (!window || made.window == window) &&
                (ask == ClipboardAsk::anything || made.data))
                return true;
        return false;
    }
    // Offers are made where a test lets them (`offers` set), to the window's application; the
    // server's time is the scheduler's, in milliseconds.
    std::optional<ClipboardOffers> offers;
    bool withheld = false;
    std::optional<int> offer(const QString& text, std::uint64_t window) override {
        if (!offers)
            return std::nullopt;
        return offers->add(text, ClipboardReader{std::nullopt, window}, stampNow());
    }
    void withdraw(int made) override {
        if (offers)
            offers->remove(made);
    }
    OfferReads offerReads(int made) override { return offers ? offers->reads(made) : OfferReads{}; }
    void setWithheld(bool value) override { withheld = value; }
    // A read of the text by the application that owns `window`, for a paste made at `stamp` (0:
    // none given): what it gets, as the X clipboard would answer it; nothing for a clipboard
    // withheld from it.
    std::optional<QString> readAs(std::uint64_t window, std::uint32_t stamp = 0) {
        const ClipboardReader reader{std::nullopt, window};
        if (offers)
            if (auto offered = offers->answer({reader, stamp, Runtime::scheduler().now()}))
                return offered;
        if (withheld && !(offers && offers->offeredTo(reader)))
            return std::nullopt;
        return stringForType(ClipboardType::string);
    }
    static std::uint32_t stampNow() {
        return std::uint32_t(std::llround(Runtime::scheduler().now() * 1000));
    }

    std::optional<QString> stringForType(const QString& type) override {
        if (items.isEmpty())
            return std::nullopt;
        const auto data = items.first().dataForType(type);
        return data ? std::optional(QString::fromUtf8(*data)) : std::nullopt;
    }
};

} // namespace Platform::Sim

#pragma once

#include "Platform/ClipboardOffers.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace Platform {

// Clipboard types the product names.
namespace ClipboardType {
inline constexpr const char* string = "public.utf8-plain-text";
// Marks an entry as transient, so clipboard-history tools leave it out.
inline constexpr const char* transient = "org.nspasteboard.TransientType";
} // namespace ClipboardType

// What another application asked of the clipboard's owner: anything (the formats it holds, say),
// or the data itself, which it then read.
enum class ClipboardAsk { anything, data };

// When a read happened that cannot be timed: long before any wait for it.
inline constexpr double readLongAgo = -std::numeric_limits<double>::infinity();

// One item of the clipboard: its types in order and the data of those that can be read.
class ClipboardItem {
public:
    QStringList types() const { return order; }
    // Nothing when the type is absent or its data cannot be read.
    std::optional<QByteArray> dataForType(const QString& type) const;
    // Adds the type (at the end, or in its place when present) with its data.
    void setData(const QString& type, const QByteArray& data);
    // Lists a type whose data cannot be read.
    void addUnreadableType(const QString& type);

    bool operator==(const ClipboardItem&) const = default;

private:
    QStringList order;
    QMap<QString, QByteArray> data;
};

// The system clipboard. Its change count rises on every change, by this process or any other.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual long changeCount() = 0;
    // Empties the clipboard and answers the new change count.
    virtual long clearContents() = 0;
    virtual QList<ClipboardItem> clipboardItems() = 0;
    // Adds the items after what the clipboard holds; whether it took them.
    virtual bool writeObjects(const QList<ClipboardItem>& items) = 0;
    // Writes `text` under `type` into the first item (made when the clipboard is empty).
    virtual bool setString(const QString& text, const QString& type) = 0;
    // The text of the first item under `type`.
    virtual std::optional<QString> stringForType(const QString& type) = 0;
    // When the application that owns window `window` (any other application, without one) last
    // read what this process wrote last, on the scheduler's clock; none while it has not. Long ago
    // when that cannot be told, or when the clipboard has changed hands since.
    virtual std::optional<double> lastReadSinceWrite(std::optional<std::uint64_t> window) {
        (void)window;
        return readLongAgo;
    }
    // Answers other applications' reads of what this process wrote, for at most `seconds` or
    // until `done` holds, where a clipboard is served by the process that wrote it; returns at
    // once where the system keeps the data itself.
    virtual void serveReads(double seconds, const std::function<bool()>& done) {
        (void)seconds;
        (void)done;
    }
    // Whether the application that owns window `window` (any application, without one) has asked
    // this process for what it holds here at or after `since` on the scheduler's clock. True
    // where that cannot be told, as where the system keeps the data itself.
    virtual bool askedSince(double since, std::optional<std::uint64_t> window, ClipboardAsk ask) {
        (void)since;
        (void)window;
        (void)ask;
        return true;
    }
    // Offers `text` to the pastes the application that owns window `window` makes from now on:
    // while this process holds the clipboard, that application's requests of text get it rather
    // than what the clipboard holds, also once this process has written something else there.
    // Answers the offer's number; nothing where every reader is served alike.
    virtual std::optional<int> offer(const QString& text, std::uint64_t window) {
        (void)text;
        (void)window;
        return std::nullopt;
    }
    virtual void withdraw(int offer) { (void)offer; }
    // When the application an offer was made to read it.
    virtual OfferReads offerReads(int offer) {
        (void)offer;
        return {};
    }
    // While withheld, an application no offer is made to is told that the clipboard holds
    // nothing: a clipboard manager that copies every new clipboard and takes it over would
    // otherwise take a paste's text from this process before the application pasted into reads it.
    virtual void setWithheld(bool withheld) { (void)withheld; }
};

Clipboard& clipboard();
void setClipboard(std::unique_ptr<Clipboard> replacement);

// The primary selection: what was selected last, which X applications paste with the middle
// button or Shift+Insert. A clipboard of its own, beside the general one.
Clipboard& primarySelection();
void setPrimarySelection(std::unique_ptr<Clipboard> replacement);

} // namespace Platform

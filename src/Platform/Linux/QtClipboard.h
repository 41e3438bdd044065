#pragma once

#include "Platform/Clipboard.h"
#include "Platform/Linux/SelectionRequests.h"
#include "Runtime/Visibility.h"

#include <QClipboard>
#include <QObject>
#include <memory>

class QMimeData;

namespace Platform::Linux {

// The X clipboard, or the primary selection, through Qt. It holds one item; the string type is
// Qt's plain text. The change count rises with every write of ours and every copy (or selection)
// by another client, which Qt reports as it loses the selection. This process serves what it
// wrote until it writes again, and sees who asks for it.
class TAVRIN_EXPORT QtClipboard : public Clipboard {
public:
    explicit QtClipboard(QClipboard::Mode mode = QClipboard::Clipboard);
    ~QtClipboard() override;

    long changeCount() override { return count; }
    long clearContents() override;
    QList<ClipboardItem> clipboardItems() override;
    bool writeObjects(const QList<ClipboardItem>& items) override;
    bool setString(const QString& text, const QString& type) override;
    std::optional<QString> stringForType(const QString& type) override;

    std::optional<double> lastReadSinceWrite(std::optional<std::uint64_t> window) override;
    void serveReads(double seconds, const std::function<bool()>& done) override;
    bool askedSince(double since, std::optional<std::uint64_t> window, ClipboardAsk ask) override;
    std::optional<int> offer(const QString& text, std::uint64_t window) override;
    void withdraw(int offer) override;
    OfferReads offerReads(int offer) override;
    void setWithheld(bool withheld) override;

    // What answers other applications' requests of the data this process published: who has
    // read it, the texts offered to the applications pasted into, and whether the others are
    // told nothing. Shared with that data, which the clipboard may keep after the clipboard is
    // gone.
    struct Reads {
        bool ownRead = false;
        std::optional<double> lastByOthers;
        std::weak_ptr<SelectionRequests> requests;
        ClipboardOffers offers;
        bool withheld = false;
        // Whether a reader was told the clipboard held nothing while it was withheld.
        bool refused = false;
    };

private:
    void publish(const ClipboardItem& item);
    // Serves what is held as newly taken, leaving the counts and reads as they were.
    void republish();
    void servedAs(const ClipboardItem& item);
    ClipboardItem current();
    bool owned() const;
    QClipboard::Mode mode;
    long count = 0;
    // When this process last wrote.
    double writtenAt = 0;
    std::shared_ptr<SelectionRequests> requests;
    std::shared_ptr<Reads> reads = std::make_shared<Reads>();
    QObject watcher;
};

} // namespace Platform::Linux

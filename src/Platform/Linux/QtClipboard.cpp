#include "Platform/Linux/QtClipboard.h"

#include "Runtime/Scheduler.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>
#include <utility>

namespace Platform::Linux {

namespace {

const QString plainText = QStringLiteral("text/plain");
const QString plainTextUtf8 = QStringLiteral("text/plain;charset=utf-8");
// The "don't keep this" marker the common Linux clipboard managers honour.
const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

QClipboard* systemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

// The clipboard's names for X clipboard formats and back.
QString typeOfFormat(const QString& format) {
    return format == plainText || format == plainTextUtf8 ? QString(ClipboardType::string) : format;
}

bool isText(const QString& format) {
    return format == plainText || format == plainTextUtf8;
}

// Data this process serves: a read it does not make itself is another client's request. An
// application a paste's text is offered to gets that text; while the clipboard is withheld, the
// others are told it holds nothing.
class ServedData : public QMimeData {
public:
    explicit ServedData(std::shared_ptr<QtClipboard::Reads> reads) : reads(std::move(reads)) {}

    QStringList formats() const override {
        const QStringList held = QMimeData::formats();
        const auto asking = request();
        if (!asking)
            return held;
        if (reads->offers.offeredTo(asking->reader))
            return {plainTextUtf8, plainText};
        if (!reads->withheld)
            return held;
        reads->refused = true;
        return {};
    }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        const auto asking = request();
        if (!asking)
            return QMimeData::retrieveData(format, type);
        reads->lastByOthers = asking->at;
        if (const auto requests = reads->requests.lock())
            requests->noteRead(asking->at);
        if (isText(format))
            if (const auto offered = reads->offers.answer(*asking))
                return type.id() == QMetaType::QString ? QVariant(*offered)
                                                       : QVariant(offered->toUtf8());
        if (reads->withheld && !reads->offers.offeredTo(asking->reader)) {
            reads->refused = true;
            return {};
        }
        return QMimeData::retrieveData(format, type);
    }

private:
    // The request being answered, where another application (or one of this process's own
    // widgets pasting) asks rather than this clipboard reading itself.
    std::optional<ClipboardOffers::Request> request() const {
        if (reads->ownRead)
            return std::nullopt;
        const double now = Runtime::scheduler().now();
        if (const auto requests = reads->requests.lock(); requests && requests->watching())
            return requests->current(now);
        return ClipboardOffers::Request{{pid_t(QCoreApplication::applicationPid()), 0}, 0, now};
    }

    std::shared_ptr<QtClipboard::Reads> reads;
};

} // namespace

QtClipboard::QtClipboard(QClipboard::Mode mode)
    : mode(mode), requests(std::make_shared<SelectionRequests>(mode)) {
    reads->requests = requests;
    requests->answerWhateverTheTime(
        [held = std::weak_ptr<Reads>(reads)](const ClipboardReader& reader) {
            const auto offered = held.lock();
            return offered && offered->offers.offeredTo(reader);
        });
    if (auto* board = systemClipboard())
        QObject::connect(board, &QClipboard::changed, &watcher, [this](QClipboard::Mode changed) {
            // Our own writes were counted when made; this is another client's
            // copy.
            if (changed == this->mode && !owned())
                ++count;
        });
}

QtClipboard::~QtClipboard() = default;

bool QtClipboard::owned() const {
    auto* board = systemClipboard();
    if (!board)
        return false;
    return mode == QClipboard::Selection ? board->ownsSelection() : board->ownsClipboard();
}

// A clipboard this process holds is emptied in place. Given up and taken back, it would leave an
// X SelectionClear of this process's own queued; at quit Qt hands the clipboard to the clipboard
// manager serving one selection event per wake-up, and the manager's request for the text,
// queued behind that event, would wait for the manager's time-out and the copy be lost. No
// manager takes the primary selection, which is given up: with no owner, as before a paste, an
// xterm pastes its cut buffer instead.
long QtClipboard::clearContents() {
    auto* board = systemClipboard();
    if (owned() && mode == QClipboard::Clipboard) {
        publish(ClipboardItem());
        return count;
    }
    if (board)
        board->clear(mode);
    return ++count;
}

ClipboardItem QtClipboard::current() {
    ClipboardItem item;
    reads->ownRead = true;
    const auto readDone = qScopeGuard([this] { reads->ownRead = false; });
    auto* board = systemClipboard();
    const QMimeData* data = board ? board->mimeData(mode) : nullptr;
    if (!data)
        return item;
    for (const QString& format : data->formats()) {
        const QString type = typeOfFormat(format);
        if (item.dataForType(type))
            continue;
        if (type == QLatin1String(ClipboardType::string))
            item.setData(type, data->text().toUtf8());
        else
            item.setData(type, data->data(format));
    }
    return item;
}

QList<ClipboardItem> QtClipboard::clipboardItems() {
    const ClipboardItem item = current();
    if (item.types().isEmpty())
        return {};
    return {item};
}

void QtClipboard::publish(const ClipboardItem& item) {
    reads->lastByOthers.reset();
    writtenAt = Runtime::scheduler().now();
    servedAs(item);
    ++count;
}

// Others' clipboards keep the formats they were told until the clipboard changes hands: taken
// anew, it is asked again.
void QtClipboard::republish() {
    servedAs(current());
}

void QtClipboard::servedAs(const ClipboardItem& item) {
    auto* data = new ServedData(reads);
    for (const QString& type : item.types()) {
        const QByteArray bytes = item.dataForType(type).value_or(QByteArray());
        if (type == QLatin1String(ClipboardType::string))
            data->setText(QString::fromUtf8(bytes));
        else
            data->setData(type, bytes);
    }
    if (item.types().contains(QLatin1String(ClipboardType::transient)))
        data->setData(passwordManagerHint, "secret");
    systemClipboard()->setMimeData(data, mode);
    requests->noteTaken();
}

bool QtClipboard::writeObjects(const QList<ClipboardItem>& items) {
    if (!systemClipboard())
        return false;
    if (items.isEmpty())
        return true;
    // The X clipboard holds one item: the first written joins what is there.
    ClipboardItem item = current();
    for (const QString& type : items.first().types())
        item.setData(type, items.first().dataForType(type).value_or(QByteArray()));
    publish(item);
    return true;
}

bool QtClipboard::setString(const QString& text, const QString& type) {
    if (!systemClipboard())
        return false;
    ClipboardItem item = current();
    item.setData(type, text.toUtf8());
    publish(item);
    return true;
}

std::optional<double> QtClipboard::lastReadSinceWrite(std::optional<std::uint64_t> window) {
    if (!owned())
        return readLongAgo;
    if (!window || !requests->watching())
        return reads->lastByOthers;
    return requests->lastAsk(writtenAt, window, ClipboardAsk::data);
}

// Another application's read arrives as an X request that only the event loop answers, also once
// the application's own loop has ended.
void QtClipboard::serveReads(double seconds, const std::function<bool()>& done) {
    constexpr int lookMilliseconds = 10;
    QDeadlineTimer deadline(std::chrono::milliseconds(std::lround(seconds * 1000)));
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    look.start(lookMilliseconds);
    if (!done() && !deadline.hasExpired())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool QtClipboard::askedSince(double since, std::optional<std::uint64_t> window, ClipboardAsk ask) {
    return !requests->watching() || requests->lastAsk(since, window, ask);
}

std::optional<int> QtClipboard::offer(const QString& text, std::uint64_t window) {
    if (!requests->watching())
        return std::nullopt;
    const auto now = requests->serverTime();
    if (!now)
        return std::nullopt;
    return reads->offers.add(text, requests->readerOf(window), *now);
}

void QtClipboard::withdraw(int offer) {
    reads->offers.remove(offer);
}

OfferReads QtClipboard::offerReads(int offer) {
    return reads->offers.reads(offer);
}

void QtClipboard::setWithheld(bool withheld) {
    const bool released = reads->withheld && !withheld;
    reads->withheld = withheld;
    // A reader told the clipboard held nothing would go on believing it. Taken anew when no one
    // was, the clipboard would break off a paste still reading it (Chromium drops it).
    if (released && std::exchange(reads->refused, false) && owned())
        republish();
}

std::optional<QString> QtClipboard::stringForType(const QString& type) {
    const auto data = current().dataForType(type);
    return data ? std::optional(QString::fromUtf8(*data)) : std::nullopt;
}

} // namespace Platform::Linux

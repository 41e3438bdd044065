/*
 * Reads and writes the desktop clipboard through Qt as a single item of typed data, and notes when
 * another client reads what was written here. A write first takes in what the clipboard holds,
 * adds the new types and publishes the whole as fresh data. That data shares a record of reads
 * with the pasteboard, so a request answered later by the event loop still reaches it. Own reads
 * raise a flag in the record for their duration, which keeps them from counting as another
 * client's.
 */
#include "Platform/Linux/QtPasteboard.h"

#include "Platform/Scheduler.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <cmath>

namespace Platform::Linux {

namespace {

const QString plainText = QStringLiteral("text/plain");
const QString plainTextUtf8 = QStringLiteral("text/plain;charset=utf-8");
// The "don't keep this" marker the common Linux clipboard managers honour.
const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

// Null when the application object is missing or is not a GUI one. Writes then return false and
// reads find nothing.
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

// The pasteboard's names for X clipboard formats and back.
QString typeOfFormat(const QString& format) {
    // Both spellings of plain text become one type, so text offered under both is read once.
    return format == plainText || format == plainTextUtf8 ? QString(PasteboardType::string)
                                                          : format;
}

// Data this process serves: a read it does not make itself is another client's request.
class ServedData : public QMimeData {
public:
    explicit ServedData(std::shared_ptr<QtPasteboard::Reads> reads) : reads(std::move(reads)) {}

protected:
    // Qt calls this when the data is asked for, not when it is set, so the time noted is that of a
    // read.
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (!reads->ownRead)
            reads->lastByOthers = scheduler().now();
        return QMimeData::retrieveData(format, type);
    }

private:
    // Shared ownership, because the clipboard owns this data and may keep it after the pasteboard
    // is gone.
    std::shared_ptr<QtPasteboard::Reads> reads;
};

} // namespace

QtPasteboard::QtPasteboard() {
    if (auto* board = clipboard())
        QObject::connect(board, &QClipboard::changed, &watcher,
                         [this, board](QClipboard::Mode mode) {
                             // Our own writes were counted when made; this is another client's
                             // copy.
                             if (mode == QClipboard::Clipboard && !board->ownsClipboard())
                                 ++count;
                         });
}

QtPasteboard::~QtPasteboard() = default;

long QtPasteboard::clearContents() {
    if (auto* board = clipboard())
        board->clear(QClipboard::Clipboard);
    return ++count;
}

PasteboardItem QtPasteboard::current() {
    PasteboardItem item;
    reads->ownRead = true;
    // Lowers the flag on every way out; left up, it would hide all later reads by other clients.
    const auto readDone = qScopeGuard([this] { reads->ownRead = false; });
    auto* board = clipboard();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return item;
    for (const QString& format : data->formats()) {
        const QString type = typeOfFormat(format);
        // Two formats can map to the same type; the first one listed wins.
        if (item.dataForType(type))
            continue;
        if (type == QLatin1String(PasteboardType::string))
            item.setData(type, data->text().toUtf8());
        else
            item.setData(type, data->data(format));
    }
    return item;
}

QList<PasteboardItem> QtPasteboard::pasteboardItems() {
    const PasteboardItem item = current();
    if (item.types().isEmpty())
        return {};
    return {item};
}

// Callers must have checked that there is a clipboard. The read time is reset first, so that it
// speaks of this write alone.
void QtPasteboard::publish(const PasteboardItem& item) {
    reads->lastByOthers.reset();
    auto* data = new ServedData(reads);
    for (const QString& type : item.types()) {
        const QByteArray bytes = item.dataForType(type).value_or(QByteArray());
        if (type == QLatin1String(PasteboardType::string))
            data->setText(QString::fromUtf8(bytes));
        else
            data->setData(type, bytes);
    }
    if (item.types().contains(QLatin1String(PasteboardType::transient)))
        data->setData(passwordManagerHint, "secret");
    // The clipboard takes ownership of the data.
    clipboard()->setMimeData(data, QClipboard::Clipboard);
    ++count;
}

bool QtPasteboard::writeObjects(const QList<PasteboardItem>& items) {
    if (!clipboard())
        return false;
    if (items.isEmpty())
        return true;
    // The X clipboard holds one item: the first written joins what is there.
    PasteboardItem item = current();
    for (const QString& type : items.first().types())
        item.setData(type, items.first().dataForType(type).value_or(QByteArray()));
    publish(item);
    return true;
}

bool QtPasteboard::setString(const QString& text, const QString& type) {
    if (!clipboard())
        return false;
    // Setting one type keeps the others: they are read back here and published again with it.
    PasteboardItem item = current();
    item.setData(type, text.toUtf8());
    publish(item);
    return true;
}

// Empty means this process still holds the clipboard and nobody else has read it since the last
// publish. Once another client holds it, or without a clipboard, the answer is the fixed
// readLongAgo.
std::optional<double> QtPasteboard::lastReadSinceWrite() {
    auto* board = clipboard();
    if (!board || !board->ownsClipboard())
        return readLongAgo;
    return reads->lastByOthers;
}

// Another application's read arrives as an X request that only the event loop answers, also once
// the application's own loop has ended.
void QtPasteboard::serveReads(double seconds, const std::function<bool()>& done) {
    constexpr int lookMilliseconds = 10;
    QDeadlineTimer deadline(std::chrono::milliseconds(std::lround(seconds * 1000)));
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    look.start(lookMilliseconds);
    // The check beforehand avoids entering the loop when there is nothing to wait for. User input
    // is left out, so no click or key is handled in the middle of the wait.
    if (!done() && !deadline.hasExpired())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::optional<QString> QtPasteboard::stringForType(const QString& type) {
    const auto data = current().dataForType(type);
    return data ? std::optional(QString::fromUtf8(*data)) : std::nullopt;
}

} // namespace Platform::Linux

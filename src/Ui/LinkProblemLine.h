#pragma once

#include <QLabel>
#include <QUrl>

// The one line a window shows when a link of its own could not be opened: what went wrong and
// the address, selectable so that it can be copied and opened some other way. Hidden until a
// link fails.
class LinkProblemLine : public QLabel {
    Q_OBJECT

public:
    explicit LinkProblemLine(QWidget* parent = nullptr);

    // Opens `url` with the user's default application for it; says so here when nothing could.
    void open(const QUrl& url);
    // Shows the line for `url`, which could not be opened for `reason`.
    void report(const QUrl& url, const QString& reason);
    static QString text(const QUrl& url, const QString& reason);
};

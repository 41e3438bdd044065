#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// Qt aborts the process when its platform cannot be loaded (a name it does not know, a display
// that takes no client), after several lines of its own. While one of these is alive, as the
// application object is made, that end becomes one line naming the platform and status 1; the
// messages Qt gives meanwhile are held back, and passed on as usual once the platform loaded.
class PlatformLoad {
public:
    PlatformLoad();
    ~PlatformLoad();
    PlatformLoad(const PlatformLoad&) = delete;
    PlatformLoad& operator=(const PlatformLoad&) = delete;

    // The line for a platform that failed to load, from the messages Qt gave before it gave up
    // and its last one.
    static QString failureLine(const QStringList& given, const QString& last);

    struct Held {
        QtMsgType type;
        QByteArray category;
        QString message;
    };

private:
    QtMessageHandler previous = nullptr;
};

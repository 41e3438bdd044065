#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

// In-process notifications by name, delivered at once on the posting (main) thread.
namespace Notifications {

// Posted after the setting that chooses the application's activation policy ("showInDock") is
// written; no object.
inline const QString activationPolicyChanged = QStringLiteral("activationPolicyChanged");

void post(const QString& name, const QVariant& object = {});
// Calls `observer` with the object of every later post of `name` until `context` is destroyed
// or the returned connection is disconnected.
QMetaObject::Connection observe(const QString& name, QObject* context,
                                std::function<void(const QVariant& object)> observer);

// The signal underneath, one per process.
class Center : public QObject {
    Q_OBJECT
signals:
    void posted(const QString& name, const QVariant& object);
};

} // namespace Notifications

/*
 * Delivers notifications by name through one process-wide Qt signal: every observer is connected
 * to it, and the lambda made for each one drops the posts whose name is not its own.
 */
#include "Model/Notifications.h"

namespace Notifications {

namespace {
Center& center() {
    static Center instance;
    return instance;
}
} // namespace

void post(const QString& name, const QVariant& object) {
    emit center().posted(name, object);
}

QMetaObject::Connection observe(const QString& name, QObject* context,
                                std::function<void(const QVariant& object)> observer) {
    return QObject::connect(
        &center(), &Center::posted, context,
        [name, observer = std::move(observer)](const QString& posted, const QVariant& object) {
            if (posted == name)
                observer(object);
        });
}

} // namespace Notifications

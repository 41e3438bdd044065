#include "Platform/Linux/DmiSystemControl.h"

#include <QFile>

namespace Platform::Linux {

namespace {

// What firmware writers leave in these fields when they fill nothing in.
const QString unfilled[] = {
    QStringLiteral("To Be Filled By O.E.M."), QStringLiteral("Default string"),
    QStringLiteral("System manufacturer"),    QStringLiteral("System Product Name"),
    QStringLiteral("Not Specified"),          QStringLiteral("Not Applicable")};

// One DMI field, trimmed; empty when it is missing, unreadable or a placeholder.
QString field(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A sysfs field is one short line.
    const QString text = QString::fromUtf8(file.read(256)).trimmed();
    for (const QString& placeholder : unfilled)
        if (text.compare(placeholder, Qt::CaseInsensitive) == 0)
            return {};
    return text;
}

} // namespace

std::optional<QByteArray> DmiSystemControl::value(const QString& name) const {
    if (name != QStringLiteral("hw.model"))
        return std::nullopt;
    const QString folder = root + QStringLiteral("/class/dmi/id/");
    const QString vendor = field(folder + QStringLiteral("sys_vendor"));
    const QString product = field(folder + QStringLiteral("product_name"));
    if (vendor.isEmpty() && product.isEmpty())
        return std::nullopt;
    if (vendor.isEmpty() || product.startsWith(vendor, Qt::CaseInsensitive))
        return product.toUtf8();
    if (product.isEmpty())
        return vendor.toUtf8();
    return (vendor + ' ' + product).toUtf8();
}

} // namespace Platform::Linux

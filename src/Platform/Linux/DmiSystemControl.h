#pragma once

#include "Platform/SystemControl.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// The machine's facts from sysfs. "hw.model" is the maker and the product name the firmware
// gives (/sys/class/dmi/id/sys_vendor and product_name), the maker left out where the product
// name already starts with it; the placeholders firmware leaves unfilled ("To Be Filled By
// O.E.M.", "Default string", ...) count as nothing.
class TAVRIN_EXPORT DmiSystemControl : public SystemControl {
public:
    explicit DmiSystemControl(QString sysfsRoot = QStringLiteral("/sys"))
        : root(std::move(sysfsRoot)) {}

    std::optional<QByteArray> value(const QString& name) const override;

private:
    QString root;
};

} // namespace Platform::Linux

#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace Platform {

// The system control interface: named facts about this machine, read by their names.
class SystemControl {
public:
    virtual ~SystemControl() = default;

    // The value of the entry `name` as the system holds it; "hw.model" is the computer's model.
    // Nothing when the system has no such entry.
    virtual std::optional<QByteArray> value(const QString& name) const = 0;
};

SystemControl& systemControl();
void setSystemControl(std::unique_ptr<SystemControl> replacement);

} // namespace Platform

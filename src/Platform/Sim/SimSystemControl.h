#pragma once

#include "Platform/SystemControl.h"

#include <QMap>

namespace Platform::Sim {

// The entries a test gives the simulated machine; none at first.
class SimSystemControl : public SystemControl {
public:
    QMap<QString, QByteArray> entries;

    std::optional<QByteArray> value(const QString& name) const override {
        return entries.contains(name) ? std::optional(entries.value(name)) : std::nullopt;
    }
};

} // namespace Platform::Sim

#pragma once

#include "Platform/LoginItems.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// Open at login as the desktop's autostart entry, $XDG_CONFIG_HOME/autostart/tavrin.desktop,
// which starts the running executable.
class TAVRIN_EXPORT XdgAutostart : public LoginItems {
public:
    Status status() const override;
    std::optional<QString> registerApp() override;
    std::optional<QString> unregisterApp() override;

    static QString entryPath();
};

} // namespace Platform::Linux

#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace Platform {

// Opening the application at login, for the main application service.
class LoginItems {
public:
    enum class Status { notRegistered, enabled };
    virtual ~LoginItems() = default;

    virtual Status status() const = 0;
    // Each answers the error's description when it fails.
    virtual std::optional<QString> registerApp() = 0;
    virtual std::optional<QString> unregisterApp() = 0;
};

LoginItems& loginItems();
void setLoginItems(std::unique_ptr<LoginItems> replacement);

} // namespace Platform

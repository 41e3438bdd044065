#pragma once

#include <memory>
#include <optional>

namespace Platform {

// The power-management root domain's clamshell state: whether a laptop's lid is closed.
class Clamshell {
public:
    virtual ~Clamshell() = default;
    // Nothing on a machine without a lid or when the state cannot be read.
    virtual std::optional<bool> clamshellState() const = 0;
};

Clamshell& clamshell();
void setClamshell(std::unique_ptr<Clamshell> replacement);

} // namespace Platform

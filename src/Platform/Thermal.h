#pragma once

#include <functional>
#include <memory>

namespace Platform {

// The process information's thermal state: how hard the machine is working to stay cool.
class Thermal {
public:
    enum class State { nominal, fair, serious, critical };
    using Observer = std::function<void()>;
    virtual ~Thermal() = default;

    virtual State thermalState() = 0;
    // Calls `observer` on the main thread after every change of the state until removed.
    virtual int addObserver(Observer observer) = 0;
    virtual void removeObserver(int id) = 0;
};

Thermal& thermal();
void setThermal(std::unique_ptr<Thermal> replacement);

} // namespace Platform

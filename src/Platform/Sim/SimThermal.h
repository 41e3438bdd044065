#pragma once

#include "Platform/Thermal.h"

#include <map>

namespace Platform::Sim {

// A thermal state a test sets; `change` notifies the observers as the system would.
class SimThermal : public Thermal {
public:
    State state = State::nominal;

    State thermalState() override { return state; }
    int addObserver(Observer observer) override {
        observers[nextId] = std::move(observer);
        return nextId++;
    }
    void removeObserver(int id) override { observers.erase(id); }

    void change(State newState) {
        state = newState;
        const auto current = observers;
        for (const auto& [id, observer] : current)
            observer();
    }
    std::size_t observerCount() const { return observers.size(); }

private:
    std::map<int, Observer> observers;
    int nextId = 1;
};

} // namespace Platform::Sim

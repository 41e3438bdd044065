#pragma once

#include "Platform/Thermal.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Visibility.h"

#include <QString>
#include <map>
#include <optional>

namespace Platform::Linux {

// The thermal state from the kernel's thermal zones: a zone at or above a critical trip point
// is critical, at or above a passive or hot one serious; a machine without zones is nominal.
// The kernel sends no change events, so the zones are read again every few seconds while
// someone is watching.
class TAVRIN_EXPORT SysfsThermal : public Thermal {
public:
    explicit SysfsThermal(QString root = QStringLiteral("/sys/class/thermal"))
        : root(std::move(root)) {}
    ~SysfsThermal() override;

    State thermalState() override;
    int addObserver(Observer observer) override;
    void removeObserver(int id) override;

    // Seconds between two readings while observed.
    static constexpr double pollInterval = 5;

private:
    void poll();

    QString root;
    std::map<int, Observer> observers;
    int nextId = 1;
    std::optional<Runtime::Scheduler::TimerId> timer;
    State last = State::nominal;
};

} // namespace Platform::Linux

#pragma once

#include <memory>

namespace Platform {

// Which implementation of the platform services this process uses. The simulated desktop is
// forced by TAVRIN_PLATFORM=sim; otherwise the real Linux services are used.
enum class Backend { sim, linux };

Backend backend();
void setBackend(Backend backend);
Backend backendFromEnvironment();

inline bool simulated() {
    return backend() == Backend::sim;
}

// One replaceable instance of a service: made for the current backend on first use, or
// installed by a test.
template <class Service> class ServiceSlot {
public:
    using Factory = std::unique_ptr<Service> (*)();
    explicit ServiceSlot(Factory make) : make(make) {}
    Service& get() {
        if (!instance)
            instance = make();
        return *instance;
    }
    void set(std::unique_ptr<Service> replacement) { instance = std::move(replacement); }

private:
    Factory make;
    std::unique_ptr<Service> instance;
};

// The slot of a service whose implementation follows the backend.
template <class Service, class SimService, class LinuxService> ServiceSlot<Service>& backendSlot() {
    static ServiceSlot<Service> instance([]() -> std::unique_ptr<Service> {
        if (simulated())
            return std::make_unique<SimService>();
        return std::make_unique<LinuxService>();
    });
    return instance;
}

} // namespace Platform

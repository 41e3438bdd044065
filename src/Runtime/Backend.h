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

// A service made for the current backend. A layer's Services.cpp (Platform's, Speech's), the one
// place that knows its backends, defines a specialisation for each of its services; the
// service's own file declares it before use.
template <class Service> std::unique_ptr<Service> makeService();

// The backend's own implementation of a service, for the specialisations of makeService.
template <class Service, class SimService, class LinuxService>
std::unique_ptr<Service> forBackend() {
    if (simulated())
        return std::make_unique<SimService>();
    return std::make_unique<LinuxService>();
}

// The slot of a service whose implementation follows the backend.
template <class Service> ServiceSlot<Service>& backendSlot() {
    static ServiceSlot<Service> instance(&makeService<Service>);
    return instance;
}

} // namespace Platform

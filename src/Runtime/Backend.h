#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Runtime {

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

// What makes a service for the current backend: set by the Services.cpp of the service's layer,
// in the library that chooses its backends, as that library loads. Only the top of the program
// links it, so nothing below can call a backend but through the service.
template <class Service> using ServiceMaker = std::unique_ptr<Service> (*)();
template <class Service> ServiceMaker<Service>& serviceMaker() {
    static ServiceMaker<Service> maker = nullptr;
    return maker;
}

// A service made for the current backend, by the maker a library of backends offered.
template <class Service> std::unique_ptr<Service> makeService() {
    const ServiceMaker<Service> maker = serviceMaker<Service>();
    if (!maker) {
        std::fputs("No backend offers a service this program uses: it must link the library "
                   "that chooses them.\n",
                   stderr);
        std::abort();
    }
    return maker();
}

// The backend's own implementation of a service, for the makers a Services.cpp offers.
template <class Service, class SimService, class LinuxService>
std::unique_ptr<Service> forBackend() {
    if (simulated())
        return std::make_unique<SimService>();
    return std::make_unique<LinuxService>();
}

// Offers the backends' implementations of a service to its slot.
template <class Service, class SimService, class LinuxService> void offerService() {
    serviceMaker<Service>() = &forBackend<Service, SimService, LinuxService>;
}

// The slot of a service whose implementation follows the backend.
template <class Service> ServiceSlot<Service>& backendSlot() {
    static ServiceSlot<Service> instance(&makeService<Service>);
    return instance;
}

} // namespace Runtime

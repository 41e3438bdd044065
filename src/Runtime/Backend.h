#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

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

// What makes each service for the backend in use. A service's own file names it as needed as its
// library loads; the program's start installs the makers the libraries that choose backends offer
// (`Platform::installServices`, `Speech::installServices`) and then checks that none is missing.
class ServiceRegistry {
public:
    template <class Service> void need(const char* name) { entry(typeid(Service)).name = name; }

    template <class Service> void offer(std::unique_ptr<Service> (*make)()) {
        entry(typeid(Service)).make = [make] {
            return static_cast<void*>(make().release());
        };
    }

    // A service made by the maker offered for it.
    template <class Service> std::unique_ptr<Service> make() const {
        return std::unique_ptr<Service>(static_cast<Service*>(make(typeid(Service))));
    }

    // The line saying which needed services no backend offers, if any.
    std::optional<std::string> missing() const;
    // Ends the program with that line and status 1 when a needed service has no maker.
    void require() const;

private:
    void* make(std::type_index type) const;

    struct Entry {
        std::string name;
        std::function<void*()> make;
    };
    Entry& entry(std::type_index type) { return entries[type]; }

    std::unordered_map<std::type_index, Entry> entries;
};

// The program's registry.
ServiceRegistry& services();

// Names a service as one the program needs, for a namespace-scope constant of the service's file.
template <class Service> bool needService(const char* name) {
    services().need<Service>(name);
    return true;
}

// The backend's own implementation of a service, for the makers a chooser offers.
template <class Service, class SimService, class LinuxService>
std::unique_ptr<Service> forBackend() {
    if (simulated())
        return std::make_unique<SimService>();
    return std::make_unique<LinuxService>();
}

// Offers the backends' implementations of a service.
template <class Service, class SimService, class LinuxService> void offerService() {
    services().offer<Service>(&forBackend<Service, SimService, LinuxService>);
}

// One replaceable instance of a service: made on first use, by the given maker or else by the one
// the program's registry holds, or installed by a test. Each lives in its own service's file.
template <class Service> class ServiceSlot {
public:
    using Factory = std::unique_ptr<Service> (*)();
    ServiceSlot() = default;
    explicit ServiceSlot(Factory make) : make(make) {}
    Service& get() {
        if (!instance)
            instance = make ? make() : services().make<Service>();
        return *instance;
    }
    void set(std::unique_ptr<Service> replacement) { instance = std::move(replacement); }

private:
    Factory make = nullptr;
    std::unique_ptr<Service> instance;
};

} // namespace Runtime

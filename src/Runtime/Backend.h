#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class QString;

namespace Platform {

class DispatchQueue;
class SettingsStore;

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

// A service made for the current backend. Services.cpp, the one place that knows the backends,
// defines a specialisation for each service; the service's own file declares it before use.
template <class Service> std::unique_ptr<Service> makeService();

// The slot of a service whose implementation follows the backend.
template <class Service> ServiceSlot<Service>& backendSlot() {
    static ServiceSlot<Service> instance(&makeService<Service>);
    return instance;
}

// What the interfaces that are not a single slot take from the backend in use, defined in
// Services.cpp with the rest.
std::unique_ptr<DispatchQueue> backendSerialQueue(const QString& label);
// A settings suite: in memory on the simulated desktop, else a file (the application's own when
// `standard`) that `inMemory` only reads.
std::shared_ptr<SettingsStore> openSettingsSuite(const QString& name, bool standard, bool inMemory);
// The simulated desktop numbers its keys as X does, so both backends share this table.
std::optional<std::uint16_t> keyCodeForXKeycode(std::uint32_t xKeycode);

} // namespace Platform

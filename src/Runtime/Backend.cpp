/*
 * Keeps the choice of backend and the registry of service makers. Service files add names while
 * the program loads, makers are offered later, and require then ends the program if a named
 * service still has no maker. After that check, make can count on finding one for each service
 * that was named.
 */
#include "Runtime/Backend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Runtime {

namespace {
std::atomic<Backend> current = Backend::linux;

// "the A service", "the A and B services", "the A, B and C services".
std::string serviceList(const std::vector<std::string>& names) {
    // Reads the first name unconditionally, so the list must not be empty; both callers see to
    // that.
    std::string list = "the " + names.front();
    for (std::size_t i = 1; i < names.size(); ++i)
        list += (i + 1 == names.size() ? " and " : ", ") + names[i];
    return list + (names.size() == 1 ? " service" : " services");
}
} // namespace

Backend backend() {
    return current.load();
}

void setBackend(Backend backend) {
    current.store(backend);
}

Backend backendFromEnvironment() {
    const char* choice = std::getenv("TAVRIN_PLATFORM");
    // Only the exact value "sim" selects the simulation; an unset variable or other text means
    // Linux.
    return choice && std::strcmp(choice, "sim") == 0 ? Backend::sim : Backend::linux;
}

void* ServiceRegistry::make(std::type_index type) const {
    const auto found = entries.find(type);
    // An entry can exist with a name but no maker, when the service was needed but never offered,
    // so finding it is not enough.
    if (found != entries.end() && found->second.make)
        return found->second.make();
    // Only a program that skipped the check at its start gets here.
    const std::string name = found != entries.end() ? found->second.name : type.name();
    std::fprintf(stderr, "Tavrin: no backend offers %s\n", serviceList({name}).c_str());
    std::abort();
}

std::optional<std::string> ServiceRegistry::missing() const {
    std::vector<std::string> names;
    for (const auto& [type, entry] : entries)
        if (!entry.make)
            names.push_back(entry.name);
    if (names.empty())
        return std::nullopt;
    // The map has no defined order; sorting gives the same message for the same set of services.
    std::sort(names.begin(), names.end());
    return "Tavrin cannot start: no backend offers " + serviceList(names);
}

void ServiceRegistry::require() const {
    if (const auto line = missing()) {
        std::fprintf(stderr, "%s\n", line->c_str());
        std::exit(1);
    }
}

ServiceRegistry& services() {
    // Built on first call, so constants that register services during loading find it ready
    // whichever file is initialised first.
    static ServiceRegistry registry;
    return registry;
}

} // namespace Runtime

#pragma once

#include <memory>

// Installs a fresh fake of a platform service for the test and hands back the instance, which
// the service slot owns until the test installs another or clears it.
template <class Fake, class Service> Fake* install(void (*set)(std::unique_ptr<Service>)) {
    auto owned = std::make_unique<Fake>();
    auto* fake = owned.get();
    set(std::move(owned));
    return fake;
}

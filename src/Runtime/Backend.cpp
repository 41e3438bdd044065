#include "Runtime/Backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Runtime {

namespace {
std::atomic<Backend> current = Backend::linux;
}

Backend backend() {
    return current.load();
}

void setBackend(Backend backend) {
    current.store(backend);
}

Backend backendFromEnvironment() {
    const char* choice = std::getenv("TAVRIN_PLATFORM");
    return choice && std::strcmp(choice, "sim") == 0 ? Backend::sim : Backend::linux;
}

} // namespace Runtime

#include "Platform/Linux/PulseCaptureAccess.h"
#include "Platform/Linux/PulseContext.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A server without a microphone makes the monitor of an output its default source: it records
// what the speakers play, so it grants no microphone. The snapshot as the server is read lists
// no monitors.
TEST(PulseCaptureAccess, OnlyAMicrophoneTheServerListsIsGranted) {
    using Platform::Linux::PulseCaptureAccess;
    using Platform::Linux::PulseDevice;
    using Platform::Linux::PulseSnapshot;
    const auto source = [](const char* name) {
        PulseDevice device;
        device.isSource = true;
        device.name = name;
        return device;
    };
    const auto sink = [](const char* name) {
        PulseDevice device;
        device.name = name;
        return device;
    };
    const std::tuple<const char*, PulseSnapshot, bool> cases[] = {
        {"a microphone", {"mic", "speakers", {source("mic"), sink("speakers")}}, true},
        {"only the speakers' monitor", {"speakers.monitor", "speakers", {sink("speakers")}}, false},
        {"a monitor beside a microphone",
         {"speakers.monitor", "speakers", {source("mic"), sink("speakers")}},
         false},
        {"a sink's name, not a source", {"speakers", "speakers", {sink("speakers")}}, false},
        {"no default at all", {"", "", {source("mic")}}, false},
        {"nothing", {}, false},
    };
    for (const auto& [name, snapshot, granted] : cases)
        EXPECT_EQ(PulseCaptureAccess::defaultIsMicrophone(snapshot), granted) << name;
}

} // namespace

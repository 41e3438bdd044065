/*
 * Installs the platform and speech services, then runs the benchmarks the command line selects.
 */
#include "Platform/Services.h"
#include "Runtime/Backend.h"
#include "Speech/Services.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    Platform::installServices();
    Speech::installServices();
    Runtime::services().require();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows; any argument left ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

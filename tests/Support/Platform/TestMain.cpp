/*
 * Installs the platform's services and requires them before running the tests.
 */
#include "PlatformTestMain.h"
#include "Runtime/Backend.h"

int main(int argc, char** argv) {
    Platform::installServices();
    Runtime::services().require();
    return runPlatformTests(argc, argv);
}

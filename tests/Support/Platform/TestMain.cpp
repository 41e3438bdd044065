#include "PlatformTestMain.h"

int main(int argc, char** argv) {
    return runPlatformTests(argc, argv);
}

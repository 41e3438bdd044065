#include "PlatformTestMain.h"
#include "Runtime/Backend.h"
#include "Speech/Services.h"

int main(int argc, char** argv) {
    Platform::installServices();
    Speech::installServices();
    Runtime::services().require();
    // A transducer loaded by a test is first tried in a child of this program, as the app's is in
    // a child of its own.
    if (argc == 3 && argv[1] == Speech::trialLoadFlag())
        return Speech::trialLoad(QString::fromLocal8Bit(argv[2]));
    return runPlatformTests(argc, argv);
}

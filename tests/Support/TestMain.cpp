#include "Platform/Services.h"
#include "Runtime/Backend.h"
#include "Speech/Services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test runs on the simulated desktop, headless, with HOME and the XDG folders in a
// temporary folder, so no test touches the user's files.
int main(int argc, char** argv) {
    // A transducer loaded by a test is first tried in a child of this program, as the app's is in
    // a child of its own.
    if (argc == 3 && argv[1] == Speech::trialLoadFlag())
        return Speech::trialLoad(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const auto& [variable, below] : {std::pair{"HOME", ""},
                                          {"XDG_CONFIG_HOME", "/.config"},
                                          {"XDG_STATE_HOME", "/.local/state"},
                                          {"XDG_DATA_HOME", "/.local/share"},
                                          {"XDG_CACHE_HOME", "/.cache"}})
        qputenv(variable, (home.path() + below).toUtf8());
    const QString runtime = home.path() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // On the test desktop the real services need the real display (the X clipboard, windows).
    if (qEnvironmentVariable("TAVRIN_DESKTOP_TEST") != "1")
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Runtime::setBackend(Runtime::Backend::sim);
    Platform::reserveMainContextForAccessibility();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

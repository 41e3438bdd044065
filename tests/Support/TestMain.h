#pragma once

#include "Runtime/Backend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

// Runs the program's tests on the simulated desktop with HOME and the XDG folders in a temporary
// folder, so no test touches the user's files or reads the machine's, in the Qt application
// object `Application`;
// `prepare` runs just before that object is made.
template <class Application> int runTests(int argc, char** argv, void (*prepare)() = nullptr) {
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
    // The machine's data folders (its desktop entries above all) stay out of a unit test, which
    // reads only what it put in its own. On the test desktop the tests use the applications
    // installed there, as a person does.
    if (qEnvironmentVariable("TAVRIN_DESKTOP_TEST") != "1")
        qputenv("XDG_DATA_DIRS", (home.path() + "/system-data").toUtf8());
    Runtime::setBackend(Runtime::Backend::sim);
    if (prepare)
        prepare();
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

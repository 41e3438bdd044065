/*
 * Runs the look self-tests inside the test process and judges them by their result, their printed
 * lines and what they leave behind. A second test makes the settings folder impossible to create
 * and expects a refusal, then puts the environment and backend back for whatever runs next.
 */
#include "Modes/FaceSelfTests.h"
#include "Modes/LookSelfTests.h"
#include "Runtime/Backend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A null suite means there are no settings to look at afterwards. The number of checks is exact,
// so adding or dropping a check in a self-test means changing its row here.
struct LookTest {
    const char* name;
    bool (*run)();
    const char* suite;
    int checks;
};

// Run in-process, each test must pass, leave its suite empty and the toasted flavour off.
TEST(LookSelfTests, PassLeaveTheirSuiteEmptyAndToastedOff) {
    for (const auto& test :
         {LookTest{"FINISHTEST", SelfTests::finishTest, "corvane.finishtest", 76},
          LookTest{"COLORTEST", SelfTests::colorTest, "corvane.colortest", 199},
          LookTest{"FACETEST", SelfTests::faceTest, nullptr, 9},
          LookTest{"TRYTEST", SelfTests::tryItTest, nullptr, 16}}) {
        SCOPED_TRACE(test.name);
        testing::internal::CaptureStdout();
        const bool passed = test.run();
        const QString output = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_TRUE(passed) << output.toStdString();
        // The newline in the pattern keeps "ok" inside a line from counting, but it also misses an
        // ok on the very first line, which is added separately.
        EXPECT_EQ(output.count("\nok   ") + (output.startsWith("ok   ") ? 1 : 0), test.checks);
        EXPECT_FALSE(output.contains("FAIL"));
        EXPECT_TRUE(output.endsWith(QString(test.name) + " OK\n"));
        EXPECT_FALSE(MarshmallowFlavors::toastedShips);
        if (test.suite) {
            EXPECT_TRUE(Platform::settingsStore(test.suite)->keys().isEmpty());
        }
    }
}

// On the Linux backend a settings folder that cannot be made (its parent is a file, which stops
// root too) leaves the scratch suite closed.
TEST(LookSelfTests, ASuiteThatCannotBeWrittenIsNotOpened) {
    QTemporaryDir home;
    QFile blocker(home.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.filePath("file/config").toUtf8());
    Runtime::setBackend(Runtime::Backend::linux);
    // Reset after the path and backend change, so that the suite is opened anew under the blocked
    // folder.
    Platform::resetDefaultsRegistry();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SelfTests::finishTest());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FINISHTEST FAIL: cannot open the settings suite corvane.finishtest\n");
    qputenv("XDG_CONFIG_HOME", config);
    Platform::resetDefaultsRegistry();
    // The same suite opens once the path is restored, so the refusal above came from the blocked
    // folder.
    EXPECT_TRUE(Platform::settingsStore("corvane.finishtest")->isWritable());
    Runtime::setBackend(Runtime::Backend::sim);
    Platform::resetDefaultsRegistry();
}

} // namespace

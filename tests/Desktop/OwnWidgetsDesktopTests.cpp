#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// With assistive technologies on, this process's own widgets are on the accessibility bus too,
// answered on the main thread. Reading the focused element from that thread must not ask them:
// the thread would wait on itself until the bus gave up, and every key press with it.
TEST(OwnWidgetsOnDesktop, TheFocusedElementIsReadWithoutAskingThisProcess) {
    if (!onTestDesktop() || qEnvironmentVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != "1")
        GTEST_SKIP() << "needs the test desktop with this process's widgets on the bus";
    setBackend(Backend::linux);
    setScheduler(std::make_unique<RealScheduler>());
    {
        QWidget window;
        auto* field = new QLineEdit("our own words");
        (new QVBoxLayout(&window))->addWidget(field);
        window.show();
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }))
            << "the window took no keys";
        pause(500); // the bridge announces the focus

        // Asking itself, the thread stalls for the bus's whole time limit (6 s and more).
        QElapsedTimer reading;
        reading.start();
        accessibility().systemWide()->copyAttributeValue(AccessibilityAttribute::focusedUIElement);
        EXPECT_LT(reading.elapsed(), 3000) << "the read waited on this process";
        const AccessibilityResult ownWindow =
            accessibility().application(getpid())->copyAttributeValue(
                AccessibilityAttribute::focusedWindow);
        EXPECT_EQ(ownWindow.error, AccessibilityError::attributeUnsupported);
    }
    setScheduler(nullptr);
    setBackend(Backend::sim);
}

} // namespace

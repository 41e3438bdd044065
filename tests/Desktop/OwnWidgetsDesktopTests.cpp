#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Whether process `pid` is among the applications the accessibility bus's registry lists, as
// another program reads them.
bool listedOnTheBus(pid_t pid) {
    const QString script =
        "bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
        "org.a11y.Bus.GetAddress | tr -d ' ') || exit 1; "
        "for name in $(dbus-send --bus=\"$bus\" --print-reply --dest=org.a11y.atspi.Registry "
        "/org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren | "
        "sed -n 's/.*string \"\\(:[0-9.]*\\)\".*/\\1/p'); do "
        "dbus-send --bus=\"$bus\" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.GetConnectionUnixProcessID string:\"$name\" | "
        "grep -q \"uint32 $0\\$\" && exit 0; done; exit 1";
    return QProcess::execute("sh", {"-c", script, QString::number(pid)}) == 0;
}

using namespace Platform;
using namespace DesktopSupport;

// With assistive technologies on, this process's own widgets are on the accessibility bus too,
// answered on the main thread. Reading the focused element from that thread must not ask them:
// the thread would wait on itself until the bus gave up, and every key press with it.
TEST(OwnWidgetsOnDesktop, TheFocusedElementIsReadWithoutAskingThisProcess) {
    if (!onTestDesktop() || qEnvironmentVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != "1")
        GTEST_SKIP() << "needs the test desktop with this process's widgets on the bus";
    Runtime::setBackend(Runtime::Backend::linux);
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    {
        QWidget window;
        auto* field = new QLineEdit("our own words");
        (new QVBoxLayout(&window))->addWidget(field);
        window.show();
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }))
            << "the window took no keys";
        ASSERT_TRUE(waitUntil([] { return listedOnTheBus(getpid()); }))
            << "this process never came onto the accessibility bus";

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
    Runtime::setScheduler(nullptr);
    Runtime::setBackend(Runtime::Backend::sim);
}

} // namespace

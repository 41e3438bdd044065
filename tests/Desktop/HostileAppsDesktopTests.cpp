#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <QElapsedTimer>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// What pocketsphinx hears of the sentence flite speaks.
const QString heard = "call me when you get";
// How much longer than on a quiet bus a dictation may take beside the hostile applications.
constexpr qint64 slack = 5000;

// Applications on the accessibility bus that a careless reader never gets past: one whose sheet
// reports 2147483647 children, and one that stopped answering altogether.
class HostileAppsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    void SetUp() override {
        SpokenSentenceOnDesktop::SetUp();
        if (IsSkipped())
            return;
        if (qEnvironmentVariableIsEmpty("TAVRIN_COUNTLESS_WINDOW"))
            GTEST_SKIP() << "needs TAVRIN_COUNTLESS_WINDOW";
    }
    void TearDown() override {
        others.endAll();
        SpokenSentenceOnDesktop::TearDown();
    }

    // Whether the application `pid` answers on the accessibility bus with a window.
    static bool onBus(pid_t pid) {
        return accessibility()
            .application(pid)
            ->copyAttributeValue(AccessibilityAttribute::focusedWindow)
            .ok();
    }
    // A window with a countless sheet, in front and on the bus; 0 when it never got there.
    pid_t openCountless() {
        const pid_t pid = others.launch(qEnvironmentVariable("TAVRIN_COUNTLESS_WINDOW"), {},
                                        work.filePath("countless-home"));
        return pid != 0 && waitUntil([&] { return onBus(pid); }, 15000) ? pid : 0;
    }
    pid_t openEditor() {
        const pid_t pid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
        return pid != 0 && waitUntil([&] { return onBus(pid); }, 15000) ? pid : 0;
    }
    // What the countless window's field holds, as its title shows it.
    static QString countlessField() {
        const QString title = workspace().frontmostWindowTitle().value_or(QString());
        return title.startsWith("Countless;") ? title.section(';', 1) : QString();
    }
    // Milliseconds from the talk key's press until `landed` holds; -1 when it never does.
    qint64 dictationTime(const std::function<bool()>& landed) {
        QElapsedTimer timer;
        timer.start();
        if (!dictate(tavrin, keyboard, clip))
            return -1;
        return waitUntil(landed, 60000) ? timer.elapsed() : -1;
    }

    RunningApp tavrin;
    LaunchedApps others;
};

// A stopped application left on the bus and a countless sheet in front cost a dictation no more
// than a few seconds: one into the sheet's window and one into an editor started after both
// land about as fast as on a quiet bus, and SIGTERM then quits at once.
TEST_F(HostileAppsOnDesktop, DictationsLandBesideACountlessSheetAndAStoppedApplication) {
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 60000))
        << tavrin.story();

    // The usual time: the second of two dictations into an editor on a quiet bus, the first
    // having loaded what dictation needs.
    pid_t pid = openEditor();
    ASSERT_NE(pid, 0) << "mousepad never came to the front";
    const auto landed = [&](int times) {
        return [&, times] {
            return windowFieldText(pid).count(heard, Qt::CaseInsensitive) == times;
        };
    };
    ASSERT_GT(dictationTime(landed(1)), 0) << tavrin.story();
    const qint64 usual = dictationTime(landed(2));
    ASSERT_GT(usual, 0) << tavrin.story();
    editor.kill();
    editor.waitForFinished(3000);

    const pid_t stopped = openCountless();
    ASSERT_NE(stopped, 0) << "the first countless window never reached the bus";
    ::kill(stopped, SIGSTOP);
    ASSERT_NE(openCountless(), 0) << "the second countless window never reached the bus";
    const qint64 intoSheet =
        dictationTime([] { return countlessField().contains(heard, Qt::CaseInsensitive); });
    EXPECT_GT(intoSheet, 0) << "the field holds: " << countlessField().toStdString() << "\n"
                            << tavrin.story();
    EXPECT_LT(intoSheet, usual + slack) << "usual: " << usual << " ms";

    pid = openEditor();
    ASSERT_NE(pid, 0) << "mousepad never came to the front after the countless windows";
    const qint64 intoEditor = dictationTime(landed(1));
    EXPECT_GT(intoEditor, 0) << tavrin.story();
    EXPECT_LT(intoEditor, usual + slack) << "usual: " << usual << " ms";

    QElapsedTimer quitTime;
    quitTime.start();
    ::kill(tavrin.pid(), SIGTERM);
    EXPECT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();
    EXPECT_LT(quitTime.elapsed(), 5000) << tavrin.story();
}

// An application that stopped answering costs a reader one time-out: from then on it is answered
// at once as timed out, until it answers again.
TEST_F(HostileAppsOnDesktop, AStoppedApplicationCostsOneTimeOutUntilItAnswersAgain) {
    const pid_t pid = openCountless();
    ASSERT_NE(pid, 0) << "the countless window never reached the bus";
    const AccessibilityElementRef app = accessibility().application(pid);
    app->setMessagingTimeout(1);
    const auto timedRead = [&](QElapsedTimer& timer) {
        timer.start();
        return app->copyAttributeValue(AccessibilityAttribute::focusedWindow).error;
    };
    ::kill(pid, SIGSTOP);
    QElapsedTimer first;
    EXPECT_EQ(timedRead(first), AccessibilityError::cannotComplete);
    const qint64 firstTook = first.elapsed();
    QElapsedTimer second;
    EXPECT_EQ(timedRead(second), AccessibilityError::cannotComplete);
    EXPECT_LT(second.elapsed(), 500) << "the first read took " << firstTook << " ms";

    ::kill(pid, SIGCONT);
    EXPECT_TRUE(waitUntil(
        [&] { return app->copyAttributeValue(AccessibilityAttribute::focusedWindow).ok(); },
        15000));
}

// An application that let a short call run out of time is still asked by a reader that waits
// longer: one busy for a moment, too long for the words on the screen, still tells what stands
// before the caret.
TEST_F(HostileAppsOnDesktop, AReaderThatWaitsLongerStillAsksAnApplicationBusyForAMoment) {
    const pid_t pid = openCountless();
    ASSERT_NE(pid, 0) << "the countless window never reached the bus";
    const AccessibilityElementRef app = accessibility().application(pid);
    const auto read = [&](float seconds) {
        app->setMessagingTimeout(seconds);
        return app->copyAttributeValue(AccessibilityAttribute::focusedWindow).error;
    };
    ::kill(pid, SIGSTOP);
    EXPECT_EQ(read(0.2f), AccessibilityError::cannotComplete);
    // Busy for half a second in all, it goes on while the longer reader waits.
    std::thread goesOn([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, SIGCONT);
    });
    EXPECT_EQ(read(3), AccessibilityError::success);
    goesOn.join();
}

} // namespace

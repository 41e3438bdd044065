#include "App/ProgramServices.h"
#include "DesktopSupport.h"
#include "Dictation/ContextWords.h"
#include "Dictation/CorrectionWatcher.h"
#include "Dictation/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/KeyEvents.h"
#include "Platform/SpellChecker.h"
#include "Platform/Workspace.h"
#include "RealServices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// How long the two threads talk to the editor side by side; a shorter run is asked for with
// TAVRIN_STRESS_SECONDS.
int stressSeconds() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("TAVRIN_STRESS_SECONDS", &ok);
    return ok && asked > 0 ? asked : 60;
}

// What the main thread asks of the application in front while a dictation runs: its focused
// field, caret and text (the target and the fix watch), and its menus (the paste).
int askAsTheMainThreadDoes(pid_t pid) {
    int answered = 0;
    const AccessibilityElementRef app = accessibility().application(pid);
    app->setMessagingTimeout(0.5f);
    if (const auto focused =
            AccessibilityRead::element(app, AccessibilityAttribute::focusedUIElement)) {
        answered += AccessibilityRead::string(*focused, AccessibilityAttribute::value).has_value();
        answered += (*focused)->copyAttributeValue(AccessibilityAttribute::selectedTextRange).ok();
        answered += AccessibilityRead::string(*focused, AccessibilityAttribute::role).has_value();
    }
    if (const auto bar = AccessibilityRead::element(app, AccessibilityAttribute::menuBar))
        for (const AccessibilityElementRef& menu : AccessibilityRead::children(*bar))
            answered += AccessibilityRead::string(menu, AccessibilityAttribute::title).has_value();
    return answered;
}

class AccessibilityStressOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        services.emplace(RealServices::Choice{.spellChecker = true});
        paster.emplace(ProgramServices::paste());
    }
    void TearDown() override {
        if (app) {
            app->kill();
            app->waitForFinished(3000);
        }
        services.reset();
    }

    // An editor showing a page of names and terms, so that every screen read walks a real tree.
    pid_t openEditorWithText() {
        const QString path = home.filePath("notes.txt");
        QFile notes(path);
        if (!notes.open(QIODevice::WriteOnly))
            return 0;
        for (int line = 0; line < 200; ++line)
            notes.write(QString("Brivelle sent the EmberGrove build %1 to QRSV and Team.\n")
                            .arg(line)
                            .toUtf8());
        notes.close();
        app = std::make_unique<QProcess>();
        return launchInFront(*app, "mousepad", {path}, home.path());
    }

    QTemporaryDir home;
    std::unique_ptr<QProcess> app;
    std::optional<RealServices> services;
    std::optional<Paster> paster;
};

// The screen is read on a worker while the main thread asks the same application for its field
// and menus, as every dictation with learning from the screen does. Sharing the library's
// connection between the two crashed the process within a few dozen dictations.
TEST_F(AccessibilityStressOnDesktop, ScreenReadsBesideMainThreadCallsNeitherCrashNorStarve) {
    const pid_t editor = openEditorWithText();
    ASSERT_NE(editor, 0) << "mousepad never came to the front";
    ASSERT_TRUE(accessibility().isProcessTrusted());
    ASSERT_TRUE(waitUntil(
        [&] { return ContextWords::readScreenText(editor, 0.3).contains("EmberGrove"); }, 8000))
        << "the editor's words cannot be read";

    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    std::atomic<int> readsWithWords = 0;
    std::thread reader([&] {
        while (!stop) {
            const QString text = ContextWords::readScreenText(editor, 0.3);
            ++reads;
            readsWithWords += text.contains("EmberGrove");
        }
    });
    int rounds = 0;
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < stressSeconds() * 1000) {
        answered += askAsTheMainThreadDoes(editor);
        // A paste through the editor's menu now and then, as a dictation ends: the editor's
        // tree and text change under the reader.
        if (++rounds % 25 == 0) {
            EXPECT_TRUE(finished(paster->deliver(QString(" Zorblat %1").arg(rounds), false)))
                << "paste " << rounds << " never ended beside the reader";
        }
        // The pace of the asks, not a wait: the event loop serves the pastes meanwhile, and the
        // reader gets the library between two rounds as it does between a dictation's reads.
        pause(5);
    }
    stop = true;
    reader.join();

    // Both sides kept getting answers: neither thread was shut out by the other.
    EXPECT_GT(reads, stressSeconds());
    EXPECT_GT(readsWithWords, reads / 2);
    EXPECT_GT(rounds, stressSeconds() * 5);
    EXPECT_GT(answered, rounds * 3);
    std::printf("%d screen reads (%d with the editor's words), %d main-thread rounds, %d answers\n",
                reads.load(), readsWithWords.load(), rounds, answered);
}

} // namespace

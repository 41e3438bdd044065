#include "App/ProgramServices.h"
#include "DesktopSupport.h"
#include "Dictation/ContextWords.h"
#include "Dictation/CorrectionWatcher.h"
#include "Dictation/Paster.h"
#include "Model/Preferences.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/KeyEvents.h"
#include "Platform/SettingsStore.h"
#include "Platform/SpellChecker.h"
#include "Platform/Workspace.h"
#include "RealServices.h"
#include "XTestClient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// A real GTK editor on the test desktop, read and written through the real Linux services.
class LearningOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        services.emplace(RealServices::Choice{.spellChecker = true});
        paster.emplace(ProgramServices::paste());
        editor = launchEditor();
        ASSERT_NE(editor, 0) << "mousepad never came to the front";
        ASSERT_TRUE(accessibility().isProcessTrusted());
        ASSERT_TRUE(waitUntil([this] { return fieldText().has_value(); }, 8000))
            << "the editor's field cannot be read";
    }
    void TearDown() override {
        if (app) {
            app->kill();
            app->waitForFinished(3000);
        }
        services.reset();
    }

    pid_t launchEditor() {
        app = std::make_unique<QProcess>();
        return launchInFront(*app, "mousepad", {}, home.path());
    }

    // The editor's focused field, as the watcher reads it.
    std::optional<QString> fieldText() const {
        const auto focused = AccessibilityRead::element(accessibility().application(editor),
                                                        AccessibilityAttribute::focusedUIElement);
        return focused ? AccessibilityRead::string(*focused, AccessibilityAttribute::value)
                       : std::nullopt;
    }

    // Pasted with the keys: a press of the Paste menu leaves GTK's field without the focused
    // state for a while.
    void type(const QString& text) {
        ASSERT_EQ(finished(paster->deliver(text, false)), Paster::Delivery::sent);
    }

    QTemporaryDir home;
    std::unique_ptr<QProcess> app;
    pid_t editor = 0;
    std::optional<RealServices> services;
    std::optional<Paster> paster;
};

TEST_F(LearningOnDesktop, TheWordsOfAGtkWindowAreReadThroughAccessibility) {
    type("Hi Brivelle, the EmberGrove build for QRSV is ready. Thanks, Team.");
    QString screen;
    EXPECT_TRUE(waitUntil([&] {
        screen = ContextWords::readScreenText(editor, 0.3);
        return screen.contains("EmberGrove");
    })) << "read: "
        << screen.toStdString();
    EXPECT_TRUE(screen.contains("Mousepad")) << "no window title in: " << screen.toStdString();
    EXPECT_EQ(ContextWords::candidates(screen, 60).mid(0, 3),
              (QStringList{"Brivelle", "EmberGrove", "QRSV"}))
        << screen.toStdString();
}

TEST_F(LearningOnDesktop, AFixTypedAfterAPasteIsLearned) {
    // Delivered as a dictation into an editor is: through its Paste menu.
    ASSERT_EQ(finished(paster->deliver("Send it to Brevelle", false)), Paster::Delivery::sent);
    ASSERT_TRUE(waitUntil([this] { return fieldText() == "Send it to Brevelle"; }))
        << fieldText().value_or("(unreadable)").toStdString();
    // As the dictation controller keeps a learned word: first in the user's stored words.
    const auto suite = settingsStore("tavrin.test.learning");
    suite->removeAll();
    Preferences prefs(suite);
    CorrectionWatcher watcher;
    std::vector<VocabEntry> learned;
    watcher.onLearn = [&learned, &prefs](const VocabEntry& entry) {
        learned.push_back(entry);
        auto words = prefs.vocabulary();
        words.insert(words.begin(), entry);
        prefs.setVocabulary(words);
    };
    watcher.watch("Send it to Brevelle", editor, {});
    // The watch reads the field as delivered at its first read, which shows nowhere: the fix
    // comes after the latest that read can end (its three messages each at their time limit).
    pause(int(std::lround(
        (CorrectionWatcher::firstReadDelay + 3 * CorrectionWatcher::messagingTimeout) * 1000)));

    XTestClient keys;
    ASSERT_TRUE(keys.connected());
    constexpr unsigned backSpace = 22;
    for (int i = 0; i < 6; ++i)
        keys.tap(backSpace);
    ASSERT_TRUE(waitUntil([this] { return fieldText() == "Send it to Br"; }))
        << fieldText().value_or("(unreadable)").toStdString();
    type("ivelle");
    ASSERT_TRUE(waitUntil([this] { return fieldText() == "Send it to Brivelle"; }));
    ASSERT_TRUE(waitUntil([&learned] { return !learned.empty(); }, 8000)) << "nothing learned";
    EXPECT_EQ(learned[0].written, "Brivelle");
    EXPECT_EQ(learned[0].spoken, "brevelle");
    EXPECT_EQ(learned[0].learned, true);
    const auto stored = Preferences(suite).vocabulary();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front(), learned[0]);
}

} // namespace

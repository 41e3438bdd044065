/*
 * Checks the plain onboarding pages by what a user reads and can click: the welcome text, the
 * microphone page and the closing page. The tests set permissions or the download state, call
 * refresh where the model has to read them again, and then compare labels and buttons. Some build
 * a page directly from BasicSteps and own it; others show a whole OnboardingView, which proves
 * that an open page follows the change.
 */
#include "Onboarding/BasicSteps.h"
#include "Onboarding/OnboardingView.h"
#include "OnboardingPages.h"
#include "Platform/Linux/DesktopPrivacyAccess.h"
#include "Platform/Sim/SimAudioHardware.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BasicStepsTest : public OnboardingPagesTest {};

// The welcome page promises permissions only to a user who will be asked for one, and keeps its
// word when a grant arrives while it is shown.
TEST_F(BasicStepsTest, WelcomePromisesPermissionsOnlyWhenAPermissionPageFollows) {
    const QString permissions = "We'll walk you through a few quick permissions to get started.";
    const QString steps = "We'll walk you through a few quick steps to get started.";
    struct Case {
        const char* name;
        bool microphone;
        bool typing;
        QString message;
    };
    const Case cases[]{
        {"nothing allowed", false, false, permissions},
        {"the microphone allowed", true, false, permissions},
        {"typing allowed", false, true, permissions},
        {"everything allowed", true, true, steps},
    };
    for (const auto& c : cases) {
        // Clears the grants of the row before, since the fixture's permissions last through the
        // loop; the model is then made anew from this row's state.
        grantNone();
        if (c.microphone)
            privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
        ax->trusted = c.typing;
        model = makeModel();
        model->refresh();
        OnboardingView view(*model, *usage);
        view.show();
        EXPECT_EQ(view.page()->layoutView()->message(), c.message) << c.name;
    }
    grantNone();
    model = makeModel();
    model->refresh();
    // The view is built before the grant and kept, so the new text must reach a page already on
    // screen.
    OnboardingView view(*model, *usage);
    view.show();
    grantAll();
    model->refresh();
    EXPECT_EQ(view.page()->layoutView()->message(), steps);
    EXPECT_EQ(buttons(view), QStringList{"Get Started"});
}

TEST_F(BasicStepsTest, MicrophonePageGoesFromAskingToItsHintToAllowed) {
    grantNone();
    // The answer will be no, and the hint is checked once the clock has run; before the click the
    // page has one button and no "Continue".
    privacy->microphoneAnswer = false;
    model->setStep(Step::microphone);
    OnboardingView view(*model, *usage);
    view.show();
    EXPECT_EQ(buttons(*view.page()), QStringList{"Allow Microphone"});
    button(*view.page(), "Allow Microphone")->click();
    clock->runUntilIdle();
    EXPECT_TRUE(texts(*view.page()).contains("Said no before? Switch Tavrin on in the list."));

    privacy->privacyLists = false;
    // With the privacy lists gone, a page built now must point to the sound settings instead of a
    // list to switch Tavrin on in.
    std::unique_ptr<OnboardingPage> desktopPage(BasicSteps::microphone(*model));
    EXPECT_TRUE(
        texts(*desktopPage)
            .contains(
                "No microphone answered. Plug one in or choose an input in your sound settings."));

    privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
    model->refresh();
    EXPECT_EQ(buttons(*view.page()), QStringList{"Continue"});
    EXPECT_TRUE(view.page()->layoutView()->done());
}

// Nobody on this desktop is asked for the microphone: without one, the first "Allow Microphone"
// opens the desktop's sound settings through the platform's microphone pane, the call General's
// "Allow…" makes.
TEST_F(BasicStepsTest, AllowMicrophoneOpensTheDesktopsSoundSettingsAtTheFirstClick) {
    QTemporaryDir bin;
    // An empty script with the execute bit is enough: the platform has to find the program by
    // name, and the test compares the command, not its effect.
    QFile program(bin.filePath("pavucontrol"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Runs on any way out of the test, a failed ASSERT included, so later tests get the real PATH
    // back and no simulated hardware.
    const auto restore = qScopeGuard([&path] {
        qputenv("PATH", path);
        Platform::setAudioHardware(nullptr);
    });
    // With the temporary folder as the whole PATH, an installed pavucontrol cannot be found in
    // place of this one.
    qputenv("PATH", bin.path().toUtf8());
    // No input is left, which is what makes the model see the microphone as not granted.
    install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware)->clear();
    Platform::setPrivacyAccess(std::make_unique<Platform::Linux::DesktopPrivacyAccess>());
    model->refresh();
    ASSERT_FALSE(model->micGranted()) << "no default input";
    model->setStep(Step::microphone);
    std::unique_ptr<OnboardingPage> page(BasicSteps::microphone(*model));
    button(*page, "Allow Microphone")->click();
    clock->runUntilIdle();
    // The whole list is compared, so a second launch by the same click would fail too.
    const QList<QStringList> opened{{bin.filePath("pavucontrol"), "--tab=4"}};
    EXPECT_EQ(app->processes, opened);
    EXPECT_TRUE(texts(*page).contains(
        "No microphone answered. Plug one in or choose an input in your sound settings."));
}

// The closing page says all is loaded only when it is: warm, and with the larger model here, not
// only the offline one.
TEST_F(BasicStepsTest, TheClosingPageSaysAllIsLoadedOnlyWithTheLargerModelWarm) {
    const QString lives = "It lives in your tray, and more looks are in Settings.";
    // The short text is also the end of the long one, but QStringList::contains compares whole
    // entries, so a page that wrongly claims to be loaded up does not pass the last three rows.
    const std::vector<std::tuple<const char*, bool, ModelDownload::State, QString>> cases{
        {"warm, the larger model here", true, ModelDownload::State::ready(),
         "Tavrin is all loaded up. " + lives},
        {"the offline model warm, the larger one failed", true,
         ModelDownload::State::failed("No internet connection."), lives},
        {"the offline model warm, the larger one coming", true,
         ModelDownload::State::downloading(0.4), lives},
        {"not warm", false, ModelDownload::State::ready(), lives},
    };
    for (const auto& [name, warm, state, message] : cases) {
        download->setState(state);
        model->setModelWarm(warm);
        model->setStep(Step::done);
        std::unique_ptr<OnboardingPage> page(BasicSteps::done(*model, true));
        EXPECT_TRUE(texts(*page).contains(message))
            << name << ": " << texts(*page).join(" | ").toStdString();
    }
}

} // namespace

#include "Onboarding/LoadingStep.h"
#include "Onboarding/TryItStep.h"
#include "OnboardingPages.h"
#include "Settings/ModelStatusView.h"

#include <gtest/gtest.h>

namespace {

class ModelStatusViewTest : public OnboardingPagesTest {};

// Offline, the transducer's download fails while pocketsphinx dictates: the loading page and the
// General pane's status say so calmly, with the reason and Try Again, and without the warning
// sign; the try-it box opens at once. Without the offline model the failure is a warning.
TEST_F(ModelStatusViewTest, OfflineIsAStateTheModelStatusStatesCalmly) {
    using Platform::ModelKind;
    auto& offline = models->scripts[ModelKind::transducer];
    offline.ending = Platform::Sim::SimSpeechModels::Ending::failure;
    offline.failure = Platform::ModelFailure::noConnection;
    struct Case {
        bool offlineModel;
        QString line;
        bool warning;
    };
    const Case cases[]{
        {true,
         "Dictation works offline. The larger speech model isn't here yet: no internet "
         "connection.",
         false},
        {false, "No internet connection. Tavrin needs it once to download its speech model.", true},
    };
    for (const auto& c : cases) {
        models->present[ModelKind::transducer] = false;
        models->present[ModelKind::transcriber] = c.offlineModel;
        models->scripts[ModelKind::transcriber].ending =
            c.offlineModel ? Platform::Sim::SimSpeechModels::Ending::success
                           : Platform::Sim::SimSpeechModels::Ending::failure;
        download = std::make_unique<ModelDownload>();
        model = makeModel();
        download->ensure();
        clock->runUntilIdle();
        ASSERT_EQ(download->state().kind, ModelDownload::State::Case::failed);

        model->setStep(Step::loading);
        LoadingStep page(*model, *usage, true, false);
        ModelStatusView pane(*download, true);
        for (QWidget* shown : {static_cast<QWidget*>(&page), static_cast<QWidget*>(&pane)}) {
            EXPECT_TRUE(texts(*shown).contains(c.line)) << texts(*shown).join(" | ").toStdString();
            EXPECT_TRUE(button(*shown, "Try Again"));
            const auto signs = shown->findChildren<QWidget*>();
            EXPECT_EQ(std::any_of(signs.begin(), signs.end(),
                                  [](QWidget* sign) {
                                      return sign->accessibleName() == "Warning" &&
                                             !sign->isHidden();
                                  }),
                      c.warning);
        }
        EXPECT_EQ(TryItStep::boxOpens(download->state(), download->hasUsableModel()),
                  c.offlineModel);
        model.reset();
    }

    // Try Again starts the download once more.
    const int started = models->downloadsStarted[ModelKind::transducer];
    button(ModelStatusView(*download, true), "Try Again")->click();
    EXPECT_EQ(models->downloadsStarted[ModelKind::transducer], started + 1);
}
// The failure shown before the offline model arrived reads calmly once it dictates.
TEST_F(ModelStatusViewTest, TheStatusTurnsCalmWhenTheOfflineModelArrivesAfterTheFailure) {
    using Platform::ModelKind;
    models->present[ModelKind::transducer] = false;
    models->present[ModelKind::transcriber] = false;
    models->scripts[ModelKind::transducer].ending = Platform::Sim::SimSpeechModels::Ending::failure;
    models->scripts[ModelKind::transcriber].endAfter = 5;
    download = std::make_unique<ModelDownload>();
    ModelStatusView pane(*download, true);
    download->ensure();
    clock->advance(1);
    ASSERT_EQ(download->state().kind, ModelDownload::State::Case::failed);
    EXPECT_FALSE(texts(pane).join(" ").startsWith("Dictation works offline."));
    clock->advance(5);
    EXPECT_TRUE(texts(pane).join(" ").startsWith("Dictation works offline."))
        << texts(pane).join(" | ").toStdString();
}

} // namespace

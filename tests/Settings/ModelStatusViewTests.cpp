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
    using Speech::ModelKind;
    auto& offline = models->scripts[ModelKind::transducer];
    offline.ending = Speech::Sim::SimSpeechModels::Ending::failure;
    offline.failure = Speech::ModelFailure::noConnection;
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
            c.offlineModel ? Speech::Sim::SimSpeechModels::Ending::success
                           : Speech::Sim::SimSpeechModels::Ending::failure;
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
// A transducer on disk that could not be used: the loading page and the General pane's status
// say so in plain words, with what dictates meanwhile and without the engine's own words, which
// stay in the log. A copy that was set aside is fetched afresh by "Download Again"; a copy still
// in place is loaded once more by "Try Again".
TEST_F(ModelStatusViewTest, ARefusedModelSaysWhyInPlainWordsAndOffersWhatHelps) {
    using Speech::ModelKind;
    const QString line = "The larger speech model couldn't be used: its files don't fit together "
                         "as one model. Dictation goes on with pocketsphinx meanwhile.";
    for (const bool setAside : {true, false}) {
        SCOPED_TRACE(setAside ? "its copy set aside" : "its copy in place");
        models->present[ModelKind::transcriber] = true;
        models->present[ModelKind::transducer] = !setAside;
        download = std::make_unique<ModelDownload>();
        model = makeModel();
        download->refuseTransducer("tokens.txt does not end with the blank token");
        const QString action = setAside ? "Download Again" : "Try Again";

        model->setStep(Step::loading);
        LoadingStep page(*model, *usage, true, false);
        ModelStatusView pane(*download, true);
        for (QWidget* shown : {static_cast<QWidget*>(&page), static_cast<QWidget*>(&pane)}) {
            EXPECT_TRUE(texts(*shown).contains(line)) << texts(*shown).join(" | ").toStdString();
            EXPECT_FALSE(texts(*shown).join(" ").contains("tokens.txt"));
            EXPECT_TRUE(button(*shown, action)) << buttons(*shown).join(" | ").toStdString();
            for (auto* sign : shown->findChildren<QWidget*>())
                EXPECT_FALSE(sign->accessibleName() == "Warning" && !sign->isHidden());
        }
        const int started = models->downloadsStarted[ModelKind::transducer];
        auto* offered = button(pane, action);
        ASSERT_TRUE(offered);
        offered->click();
        EXPECT_EQ(models->downloadsStarted[ModelKind::transducer], started + (setAside ? 1 : 0));
        EXPECT_EQ(download->state().kind, setAside ? ModelDownload::State::Case::downloading
                                                   : ModelDownload::State::Case::ready);
        EXPECT_FALSE(download->transducerRefused());
        model.reset();
    }
}

// What the speech engine says of a model it could not use, in words for people: a reason it
// may give in time, not listed here, reads as the general one.
TEST(ModelRefusalWords, EachReasonReadsInPlainWords) {
    const std::pair<const char*, const char*> reasons[]{
        {"tokens.txt does not end with the blank token",
         "its files don't fit together as one model"},
        {"decoder.int8.onnx is not a transducer's decoder",
         "its files don't fit together as one model"},
        {"the joiner scores durations, but the encoder's url does not name a TDT model",
         "its files don't fit together as one model"},
        {"encoder.int8.onnx is not a complete model file", "some of its files are damaged"},
        {"en-us/means is not the file that was installed", "some of its files are damaged"},
        {"missing model file /models/joiner.int8.onnx", "some of its files are missing or damaged"},
        {"sherpa-onnx refused the transducer model in /models",
         "the speech engine couldn't run it"},
        {"it failed on a moment of silence: Non-zero status code returned",
         "the speech engine couldn't run it"},
        {"its trial load took longer than 60 s", "it took far too long when tried"},
        {"its trial decode ran too long", "it took far too long when tried"},
        {"it needed more memory than a speech model takes",
         "it needed far more memory than a speech model should"},
        {"its trial load was ended by signal 11 (Segmentation fault)", "it crashed when tried"},
        {"it heard nothing of the trial speech", "it heard nothing of a test recording"},
        {"the joiner gave non-finite scores", "it gave meaningless scores when tried"},
        {"its trial load ended with status 3", "its files could not be used"},
        {"", "its files could not be used"},
    };
    for (const auto& [technical, plain] : reasons)
        EXPECT_EQ(ModelStatusView::plainReason(technical), plain) << technical;
}

// The failure shown before the offline model arrived reads calmly once it dictates.
TEST_F(ModelStatusViewTest, TheStatusTurnsCalmWhenTheOfflineModelArrivesAfterTheFailure) {
    using Speech::ModelKind;
    models->present[ModelKind::transducer] = false;
    models->present[ModelKind::transcriber] = false;
    models->scripts[ModelKind::transducer].ending = Speech::Sim::SimSpeechModels::Ending::failure;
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

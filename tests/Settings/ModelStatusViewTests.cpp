#include "OnboardingPages.h"
#include "Settings/ModelStatusView.h"

#include <gtest/gtest.h>

namespace {

class ModelStatusViewTest : public OnboardingPagesTest {};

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

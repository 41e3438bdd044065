#include "Dictation/ModelDownload.h"
#include "Dictation/PillModelFeed.h"
#include "Pill/PillView.h"
#include "PillControllerFixture.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class PillModelFeedTest : public PillControllerFixture {};

// The loading words the panel draws follow the speech model's download, frame by frame, back to
// the plain wake-up words once the model is there or cannot be had.
TEST_F(PillModelFeedTest, TheLoadingWordsFollowTheSpeechModelsDownload) {
    using State = ModelDownload::State;
    auto download = std::make_unique<ModelDownload>();
    download->setState(State::downloading(0.07));
    PillModelFeed::follow(*hud, *download);
    state.setPhase(AppState::Phase::loading);
    hud->show();
    const auto drawnLabel = [&] {
        runTo(clock->now() + 0.05);
        const auto& last = frames->back();
        return PillView(last.input, last.look).label();
    };
    EXPECT_EQ(drawnLabel(), "Getting the speech model… 7%");
    const std::vector<std::pair<State, QString>> steps{
        {State::downloading(0.42), "Getting the speech model… 42%"},
        {State::downloading(0.999), "Getting the speech model… 99%"},
        {State::preparing(), "Setting up the speech model…"},
        {State::ready(), "Waking up the model…"},
        {State::failed("No internet connection."), "Waking up the model…"},
        {State::checking(), "Waking up the model…"},
    };
    for (const auto& [model, label] : steps) {
        download->setState(model);
        EXPECT_EQ(drawnLabel(), label);
    }
    // The panel may go before the download it follows.
    hud.reset();
    download->setState(State::downloading(0.5));
    download.reset();
}

} // namespace

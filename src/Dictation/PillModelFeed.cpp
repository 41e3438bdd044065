/*
 * Translates the model download's state into the pill's own state type and pushes it to the pill,
 * once at the start and again on each change signal.
 */
#include "Dictation/PillModelFeed.h"

#include "Dictation/ModelDownload.h"
#include "Pill/PillController.h"

namespace {

PillModelState stateOf(const ModelDownload::State& state) {
    using Case = ModelDownload::State::Case;
    using Kind = PillModelState::Kind;
    switch (state.kind) {
    case Case::downloading:
        return {Kind::downloading, state.fraction};
    case Case::failed:
        return {Kind::failed};
    case Case::checking:
        return {Kind::checking};
    case Case::preparing:
        return {Kind::preparing};
    case Case::ready:
        break;
    }
    // Ready leaves the switch by break, so a value outside the listed cases also shows as ready.
    return {Kind::ready};
}

} // namespace

namespace PillModelFeed {

void follow(PillController& hud, ModelDownload& download) {
    hud.setModelState(stateOf(download.state()));
    QObject::connect(&download, &ModelDownload::stateChanged, &hud,
                     [&hud, &download] { hud.setModelState(stateOf(download.state())); });
}

} // namespace PillModelFeed

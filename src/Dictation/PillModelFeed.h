#pragma once

class PillController;
class ModelDownload;

// The speech model's download as the pill's loading phase words it.
namespace PillModelFeed {

// The pill tells what `download` is doing now and at every change, for as long as both live.
void follow(PillController& hud, ModelDownload& download);

} // namespace PillModelFeed

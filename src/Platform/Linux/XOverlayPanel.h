#pragma once

#include "Platform/Overlay.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// Overlay panels as frameless tool windows on X11. Without a compositing manager the window
// cannot be see-through, so it is an ordinary window of the screen's visual, cut to the shape of
// its content (X Shape extension), with the content laid over an opaque backdrop: the pill shows,
// never a black box round it. A compositing manager that comes or goes is followed at the next
// show.
class TAVRIN_EXPORT XOverlays : public Overlays {
public:
    std::unique_ptr<OverlayPanel> makePanel(const Rect& frame) override;
};

// The colour under a pill drawn without a compositing manager.
inline constexpr unsigned backdropArgb = 0xff292b3a;

// Whether a compositing manager runs on the default screen of the X display.
bool compositorRunning();

} // namespace Platform::Linux

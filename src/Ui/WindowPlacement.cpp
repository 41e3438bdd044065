/*
 * Picks a screen for a window, moves the window there if needed and shows it. Both flags are read
 * on each call, so they must be set before a window is presented.
 */
#include "Ui/WindowPlacement.h"

#include "Platform/Application.h"

namespace WindowPlacement {

bool invisible = false;
bool previewMode = false;

std::optional<Platform::Screen> activeScreen() {
    const auto mouse = Platform::screens().mouseLocation();
    const auto all = Platform::screens().screens();
    std::optional<Platform::Screen> found;
    for (const auto& screen : all)
        if (screen.frame.containsMouse(mouse)) {
            found = screen;
            break;
        }
    if (!found)
        found = Platform::screens().mainScreen();
    if (!previewMode)
        return found;
    // With a single screen no other id turns up, and the preview stays on that screen.
    for (const auto& screen : all)
        if (!found || screen.id != found->id)
            return screen;
    return found;
}

void present(Platform::Window& window, bool recenter) {
    if (invisible) {
        window.setAlpha(0);
        window.setIgnoresMouseEvents(true);
        window.orderBack();
        return;
    }
    // With no screen at all the window keeps its place and is still shown.
    if (const auto screen = activeScreen()) {
        const auto& visible = screen->visibleFrame;
        const auto frame = window.frame();
        // On a visible area 1000 high the centred origin is shifted by 80.
        if (!frame.intersects(visible) || recenter || !visible.contains(frame.centre()))
            window.setFrameOrigin({visible.midX() - frame.width / 2,
                                   visible.midY() - frame.height / 2 + 0.08 * visible.height});
    }
    window.orderFrontRegardless();
    if (!previewMode) {
        Platform::application().activate();
        window.makeKey();
    }
}

} // namespace WindowPlacement

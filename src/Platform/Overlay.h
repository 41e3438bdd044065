#pragma once

#include "Platform/Screens.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace Platform {

// A borderless window that floats above every application and never takes the focus; it shows
// whatever image it is handed, transparent where the image is.
class OverlayPanel {
public:
    virtual ~OverlayPanel() = default;

    // In the product's bottom-left global coordinates.
    virtual Rect frame() const = 0;
    // Moves and sizes the window without drawing it again.
    virtual void setFrame(const Rect& frame) = 0;
    virtual bool ignoresMouseEvents() const = 0;
    // While ignoring, clicks reach the window below.
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // Shows the window above the others whichever application is active, without activating.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    // Shown on the workspace the user is looking at.
    virtual bool onActiveSpace() const = 0;
    // The window's workspace behaviour: `canJoinAllSpaces` set puts it on every workspace.
    virtual void setCollectionBehavior(int behavior) = 0;
    // Pixels per point of the content.
    virtual double pixelRatio() const = 0;
    // The content: premultiplied ARGB of the frame's size times the pixel ratio.
    virtual void setContent(const QImage& image) = 0;
    // What assistive technology reads of the window: one label for the whole of it, whatever the
    // content draws, and a second line read after it.
    virtual void setAccessibilityLabel(const QString& label) = 0;
    virtual void setAccessibilityHint(const QString& hint) = 0;
    // Removes the window for good.
    virtual void close() = 0;

    // A click on the content while mouse events are taken.
    std::function<void()> onClicked;

    static constexpr int canJoinAllSpaces = 1;
};

class Overlays {
public:
    virtual ~Overlays() = default;
    // A new panel, not shown, ignoring mouse events.
    virtual std::unique_ptr<OverlayPanel> makePanel(const Rect& frame) = 0;
};

Overlays& overlays();
void setOverlays(std::unique_ptr<Overlays> replacement);

} // namespace Platform

#pragma once

#include "Platform/Overlay.h"
#include "Runtime/Visibility.h"

#include <vector>

namespace Platform::Sim {

// A panel record: where it is, what it shows and what was done to it.
class SimOverlayPanel : public OverlayPanel {
public:
    SimOverlayPanel(Rect frame, std::shared_ptr<int> misplacedFronts)
        : rect(frame), misplaced(std::move(misplacedFronts)) {}

    Rect rect;
    bool ignoresMouse = true;
    bool visible = false;
    bool onSpace = false;
    bool closed = false;
    int behavior = 0;
    std::vector<int> behaviors; // every behaviour set, in order
    int outs = 0;
    int contents = 0;
    QImage content;
    QString accessibilityLabel;
    QString accessibilityHint;

    Rect frame() const override { return rect; }
    void setFrame(const Rect& frame) override { rect = frame; }
    bool ignoresMouseEvents() const override { return ignoresMouse; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouse = ignores; }
    void orderFrontRegardless() override;
    void orderOut() override;
    bool onActiveSpace() const override { return visible && onSpace; }
    void setCollectionBehavior(int value) override;
    double pixelRatio() const override { return 2; }
    void setContent(const QImage& image) override;
    void setAccessibilityLabel(const QString& label) override { accessibilityLabel = label; }
    void setAccessibilityHint(const QString& hint) override { accessibilityHint = hint; }
    void close() override;

    // The user clicks the pill; it reaches the panel only while it takes mouse events.
    void click();

private:
    std::shared_ptr<int> misplaced;
};

// Makes panel records; a test says how many orderings land off the active workspace.
class TAVRIN_EXPORT SimOverlays : public Overlays {
public:
    // Every panel made, oldest first; the records stay readable after the panel is released.
    std::vector<std::shared_ptr<SimOverlayPanel>> made;
    // The next this many orderings to the front, over all panels, land off the active workspace.
    std::shared_ptr<int> misplacedFronts = std::make_shared<int>(0);

    std::unique_ptr<OverlayPanel> makePanel(const Rect& frame) override;
    SimOverlayPanel& latest() { return *made.back(); }
};

} // namespace Platform::Sim

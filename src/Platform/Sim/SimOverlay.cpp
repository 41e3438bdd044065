/*
 * Splits each overlay panel in two: a record that holds the state, and a thin handle that forwards
 * every call to it. The factory shares ownership of the record, so it outlives the handle the
 * program owns. Clicks travel the other way, from the record to the handle's own `onClicked`.
 */
#include "Platform/Sim/SimOverlay.h"

namespace Platform::Sim {

void SimOverlayPanel::orderFrontRegardless() {
    visible = true;
    // The countdown is shared by all panels of one factory. With 2 set, the first two orderings
    // give false and leave 1, then 0; the third gives true, whichever panels they fall on.
    onSpace = *misplaced <= 0;
    if (*misplaced > 0)
        --*misplaced;
}

void SimOverlayPanel::orderOut() {
    // Counts every call, even on a panel that is already hidden.
    ++outs;
    visible = false;
}

void SimOverlayPanel::setCollectionBehavior(int value) {
    behavior = value;
    behaviors.push_back(value);
}

void SimOverlayPanel::setContent(const QImage& image) {
    ++contents;
    content = image;
}

void SimOverlayPanel::close() {
    closed = true;
    visible = false;
}

void SimOverlayPanel::click() {
    if (!ignoresMouse && visible && onClicked)
        onClicked();
}

namespace {

// The panel handed out; the record stays with the factory so tests read it after release.
class SharedPanel : public OverlayPanel {
public:
    explicit SharedPanel(std::shared_ptr<SimOverlayPanel> record) : record(std::move(record)) {
        // `this->record` is the member; the parameter of the same name has been moved from and is
        // empty. The handle's `onClicked` is read at click time, so the owner may set or replace
        // it after the panel is made.
        this->record->onClicked = [this] {
            if (onClicked)
                onClicked();
        };
    }
    // The record can live on in the factory, and its callback holds this handle's `this`. Clearing
    // it makes a later click on the record do nothing instead of calling into a destroyed panel.
    ~SharedPanel() override { record->onClicked = nullptr; }

    Rect frame() const override { return record->frame(); }
    void setFrame(const Rect& frame) override { record->setFrame(frame); }
    bool ignoresMouseEvents() const override { return record->ignoresMouseEvents(); }
    void setIgnoresMouseEvents(bool ignores) override { record->setIgnoresMouseEvents(ignores); }
    void orderFrontRegardless() override { record->orderFrontRegardless(); }
    void orderOut() override { record->orderOut(); }
    bool onActiveSpace() const override { return record->onActiveSpace(); }
    void setCollectionBehavior(int behavior) override { record->setCollectionBehavior(behavior); }
    double pixelRatio() const override { return record->pixelRatio(); }
    void setContent(const QImage& image) override { record->setContent(image); }
    void setAccessibilityLabel(const QString& label) override {
        record->setAccessibilityLabel(label);
    }
    void setAccessibilityHint(const QString& hint) override { record->setAccessibilityHint(hint); }
    void close() override { record->close(); }

private:
    std::shared_ptr<SimOverlayPanel> record;
};

} // namespace

std::unique_ptr<OverlayPanel> SimOverlays::makePanel(const Rect& frame) {
    made.push_back(std::make_shared<SimOverlayPanel>(frame, misplacedFronts));
    return std::make_unique<SharedPanel>(made.back());
}

} // namespace Platform::Sim

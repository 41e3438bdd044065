#pragma once

#include "Pill/PillView.h"
#include "Settings/LookControls.h"
#include "Settings/LookTileState.h"
#include "Ui/FrameTicker.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <memory>

// A small live preview of one look: it plays for a moment after it appears, then rests on a
// still frame until the pointer brings it back to life. A click on a locked tile shakes its
// lock label.
class LookTile : public LookButton {
    Q_OBJECT
public:
    static constexpr double columnWidth = 92;

    LookTile(TileSpec spec, std::function<void()> onLocked, QWidget* parent = nullptr);
    ~LookTile() override;

    const LookTileState& state() const { return tile; }
    // The row's new word on the tile: selection, lock, look and action; the tile keeps playing.
    void setSpec(TileSpec spec);
    // A redraw is scheduled, and how soon.
    bool ticking() const { return ticker.ticking(); }
    double tickInterval() const { return tile.frameInterval(); }
    // The lock label's shift, in points, while it shakes.
    double shake() const;
    QSize sizeHint() const override;
    // The preview card; the title and lock line lie under it.
    Outline outline() const override;

    // The preview alone at its clock time, over `rect` of the painter.
    void drawPreview(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void stateChanged();
    void describe();
    PillLook previewLook() const;
    std::unique_ptr<PillView> warmedView() const;

    LookTileState tile;
    std::unique_ptr<PillView> view;
    QVariantAnimation nudge;
    int shaken = 0;
    FrameTicker ticker{this, [this] {
                           return tile.frameInterval();
                       }};
};

#pragma once

#include "Pill/PillView.h"
#include "Pill/StageBackdrop.h"
#include "Pill/StageMoment.h"
#include "Ui/FrameTicker.h"

#include <QVariantAnimation>
#include <QWidget>

// The live preview: the real pill view playing one moment of a dictation over a backdrop, on a
// rounded stage. It redraws 30 times a second while shown, each frame from the clock alone.
class PillStage : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxFPS = 30;
    static constexpr double cornerRadius = 12;

    PillStage(const PillLook& look, StageMoment moment, StageBackdrop backdrop, double height,
              QWidget* parent = nullptr);
    ~PillStage() override;

    void setLook(const PillLook& look);
    // Another moment plays from its beginning; the same one goes on.
    void setMoment(StageMoment moment);
    // Fades to the new backdrop without restarting the moment.
    void setBackdrop(StageBackdrop backdrop);
    void setStageHeight(double height);

    const PillLook& look() const { return view.look(); }
    StageMoment moment() const { return playing; }
    StageBackdrop backdrop() const { return behind; }
    // The clock time the current moment began.
    double start() const { return began; }
    // The pill's clock now.
    double clock() const { return view.clock(); }
    // A redraw is scheduled.
    bool ticking() const { return ticker.ticking(); }

    // One whole frame at animation time `t` over `rect` of the painter.
    void draw(QPainter& painter, const QRectF& rect, double t);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    PillView view;
    StageMoment playing;
    StageBackdrop behind;
    StageBackdrop before;
    double began;
    QVariantAnimation fade;
    FrameTicker ticker{this, [this] {
                           return 1 / maxFPS;
                       }};
};

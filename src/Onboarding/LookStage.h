#pragma once

#include "Onboarding/LivePill.h"
#include "Pill/StageMoment.h"

// A live preview of a look: the pill plays a stage moment from its beginning on a dark
// rounded stage. Under reduce motion it stands still 1.5 s into the moment.
class LookStage : public QWidget {
    Q_OBJECT
public:
    LookStage(const PillLook& look, StageMoment moment, double height, double scale,
              bool reduceMotion, QWidget* parent = nullptr);
    void setLook(const PillLook& look);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    LivePill* pill;
};

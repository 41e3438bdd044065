#pragma once

#include "Pill/PillPanelView.h"

#include <QImage>

// Paints nothing: for the tests and benchmarks that look at the pill's presence and timing, not
// at its pixels.
class BlankPainter : public PillFramePainter {
public:
    QImage frame(const PillInput&, const PillLook&, double, QSizeF size, double ratio) override {
        QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    QString label() const override { return {}; }
    QString hint() const override { return {}; }
};

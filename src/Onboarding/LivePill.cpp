/*
 * Shows a pill in an ordinary widget by having the pill view render an image for each paint. The
 * ticker runs only between show and hide, and asks the view for its pace and whether it still
 * animates.
 */
#include "Onboarding/LivePill.h"

#include "Orb/OrbEngine.h"
#include "Runtime/Scheduler.h"

#include <QPainter>
#include <QPointer>

// The view's first input comes from source, so source must stay declared before view in the class.
LivePill::LivePill(std::function<PillInput(double)> input, const PillLook& look, double scale,
                   std::optional<double> frozenAt, QWidget* parent)
    : QWidget(parent), source(std::move(input)),
      view(source(frozenAt.value_or(OrbClock::animationTime())), look, frozenAt, maxFPS),
      scale(scale) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LivePill::setLook(const PillLook& look) {
    view.setLook(look);
    update();
}

void LivePill::setInput(std::function<PillInput(double)> input) {
    source = std::move(input);
    update();
}

double LivePill::clock() const {
    return view.clock();
}

void LivePill::paintEvent(QPaintEvent*) {
    const double t = view.clock();
    view.setInput(source(t), t);
    // At scale 2 a widget 200 wide is laid out as 100, and the doubled pixel ratio keeps the image
    // sharp.
    const QSizeF area = QSizeF(size()) / scale;
    const double ratio = devicePixelRatioF() * scale;
    const QImage frame = view.render(area, ratio, t);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), frame);
}

void LivePill::showEvent(QShowEvent*) {
    ticker.start();
}

void LivePill::hideEvent(QHideEvent*) {
    ticker.stop();
}

/*
 * Paints a backdrop, the pill over it and a thin edge, all in a rounded shape. The ticker is
 * started on show and stopped on hide. Each paint hands the pill's clock to draw(), which works
 * out the moment's input from that time and `began`. A new moment resets `began`, while a new look
 * or backdrop leaves it alone, so the playing moment goes on.
 */
#include "Settings/PillStage.h"

#include "Orb/OrbEngine.h"
#include "Runtime/Scheduler.h"
#include "Settings/LookControls.h"
#include "Ui/OffscreenLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

PillStage::PillStage(const PillLook& look, StageMoment moment, StageBackdrop backdrop,
                     double height, QWidget* parent)
    : QWidget(parent), view(moment.input(OrbClock::animationTime(), OrbClock::animationTime()),
                            look, std::nullopt, maxFPS),
      playing(moment), behind(backdrop), before(backdrop), began(OrbClock::animationTime()) {
    setFixedHeight(int(std::lround(height)));
    // Mouse events pass through to whatever lies beneath the stage.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stage only shows what the choices say: nothing on it is for assistive technology.
    setAccessibleName({});
    fade.setDuration(200);
    fade.setEasingCurve(QEasingCurve::OutCubic);
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    connect(&fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

PillStage::~PillStage() = default;

void PillStage::setLook(const PillLook& look) {
    view.setLook(look);
    update();
}

void PillStage::setMoment(StageMoment moment) {
    if (moment == playing)
        return;
    playing = moment;
    began = OrbClock::animationTime();
    update();
}

void PillStage::setBackdrop(StageBackdrop backdrop) {
    if (backdrop == behind)
        return;
    // The outgoing backdrop must be kept before `behind` is overwritten, since draw() paints it
    // under the incoming one until the fade ends.
    before = behind;
    behind = backdrop;
    fade.stop();
    fade.start();
    update();
}

void PillStage::setStageHeight(double height) {
    setFixedHeight(int(std::lround(height)));
}

void PillStage::draw(QPainter& painter, const QRectF& rect, double t) {
    const QPainterPath shape = LookPaint::rounded(rect, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape, Qt::IntersectClip);
    const bool fading = fade.state() == QAbstractAnimation::Running;
    if (fading)
        before.view(painter, rect);
    // The inner save and restore keep the fade's opacity to the new backdrop, so the pill is drawn
    // at full strength throughout.
    painter.save();
    if (fading)
        painter.setOpacity(fade.currentValue().toDouble());
    behind.view(painter, rect);
    painter.restore();
    view.setInput(playing.input(t, began), t);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    drawPixels(painter, rect, view.render(rect.size(), ratio, t));
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.10f);
    painter.setPen(QPen(edge, 1));
    // Half a pixel inward keeps the 1-wide line inside the rectangle, and the radius drops from 12
    // to 11.5 so the curves stay parallel.
    painter.drawPath(LookPaint::rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    painter.restore();
}

void PillStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, QRectF(rect()), view.clock());
}

void PillStage::showEvent(QShowEvent*) {
    ticker.start();
}

void PillStage::hideEvent(QHideEvent*) {
    ticker.stop();
}
